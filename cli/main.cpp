// ravofax: send and receive faxes through the RavoFax module, for people and scripts.
#include "app.h"
#include "commands.h"

// Builds the command tree and returns what cli::Run makes of it as the exit code. Startup gets the
// raw arguments before the parser is built, and the options and subcommands are registered before
// Run takes over.
int main(int argc, char** argv) {
    cli::Startup(argc, argv);
    CLI::App app{"Send and receive faxes through the RavoFax module.", "ravofax"};
    app.footer(std::string("Run ravofax help COMMAND for a command's options and examples, ravofax help codes for "
                           "what the result codes mean.\n") +
               cli::kExitCodesText);
    app.set_version_flag("--version", std::string("ravofax ") + RAVOFAX_VERSION);
    // Exactly one subcommand per run: the minimum and the maximum are both 1.
    app.require_subcommand(1, 1);
    cli::AddCommonOptions(app);
    cli::setup_send(app);
    cli::setup_jobs(app);
    cli::setup_status(app);
    cli::setup_resend(app);
    cli::setup_cancel(app);
    cli::setup_inbox(app);
    cli::setup_open(app);
    cli::setup_fetch(app);
    cli::setup_notify(app);
    cli::setup_watch(app);
    cli::setup_help(app);
    return cli::Run(app);
}
