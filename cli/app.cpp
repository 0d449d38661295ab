/*
 * Turns the command line into one command's run and one exit code, and masks session ids given
 * there in its usage messages. Startup comes first: it reads the arguments, notes the secrets,
 * creates the event window and hooks the interrupts. Commands are then registered with AddCommand
 * and given a body with OnRun. Run parses, and during that parse the chosen command's callback
 * resolves the settings, calls the body and leaves its result in g_exit. The steps share the
 * globals below, and a running body learns of an interrupt through Context.
 */
#include "app.h"

#include <atomic>
#include <map>

#include "encoding.h"
#include "os.h"

namespace cli {

namespace {

// Filled by the parser, so its values are valid only once a command's callback runs.
CommonOptions g_common;
std::vector<std::string> g_args;     // UTF-8, the program's name first
std::vector<std::string> g_secrets;  // values of session-like options, never echoed
// 0 while nothing has happened, afterwards the exit code of the first interrupt.
std::atomic<int> g_interrupt{0};
// Never freed: the module may post to the window from the fax client
// library's threads until the very end of the process.
EventWindow* g_window = nullptr;
// Stays at usage unless a command's callback sets it, so a parse that runs no command does not
// count as success.
int g_exit = kExitUsage;
std::map<const CLI::App*, std::vector<Example>> g_examples;

// An option that could be the session id's: --session and whatever starts
// like it (--sess, --sesion, --session-id).
bool IsSessionLike(const std::string& name) { return name.compare(0, 5, "--ses") == 0 || name == "--se"; }

std::string Masked(std::string text) {
    for (const std::string& s : g_secrets) {
        // "--session=" leaves an empty secret, which find would match at every position without
        // end.
        if (s.empty()) continue;
        // The search resumes after the three asterisks just written; otherwise a secret of "*"
        // would match its own mask forever.
        for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 3)) text.replace(at, s.size(), "***");
    }
    return text;
}

bool IsSecret(const std::string& arg) {
    for (const std::string& s : g_secrets)
        if (arg == s) return true;
    return false;
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& i : items) out += (out.empty() ? "" : " ") + i;
    return out;
}

// The words left over after parsing, for the message: a secret never
// shows, nor the value glued to a session-like option.
std::vector<std::string> ShownExtras(const std::vector<std::string>& extras) {
    std::vector<std::string> shown;
    for (const std::string& e : extras) {
        // IsSecret compares whole arguments and would miss a value glued to its option, so
        // "--sesion=abc" is cut after the sign and shown as "--sesion=***".
        const size_t eq = e.find('=');
        if (e.compare(0, 2, "--") == 0 && eq != std::string::npos && IsSessionLike(e.substr(0, eq)))
            shown.push_back(e.substr(0, eq + 1) + "***");
        else
            shown.push_back(IsSecret(e) ? "***" : e);
    }
    return shown;
}

// Takes the first non-empty value in the order option, environment, settings file, so an option
// given as an empty string counts as not given. saveDir comes from the settings file alone, log
// from the flag alone. ctx.out must be set beforehand, as warnings go through it.
Settings Resolve(Context& ctx) {
    Settings s;
    ctx.config = LoadConfig();
    for (const std::string& w : ctx.config.warnings) ctx.out->Warning(w);
    const Config& c = ctx.config;
    std::string lib = g_common.lib;
    if (lib.empty()) lib = os::Env("RAVOFAX_LIB");
    if (lib.empty()) lib = c.lib;
    s.lib = AbsolutePath(lib.empty() ? DefaultLibDir() : lib);
    s.user = g_common.user;
    if (s.user.empty()) s.user = os::Env("RAVOFAX_USER");
    if (s.user.empty()) s.user = c.user;
    s.session = g_common.session;
    if (s.session.empty()) s.session = os::Env("RAVOFAX_SESSION");
    // The settings file's session is looked up only when nothing else gave one, so its warning
    // does not trouble a user who passed the id another way.
    if (s.session.empty()) {
        std::string warning;
        s.session = SessionFromConfig(c, warning);
        if (!warning.empty()) ctx.out->Warning(warning);
    }
    s.saveDir = c.saveDir;
    s.viewer = os::Env("RAVOFAX_VIEWER");
    if (s.viewer.empty()) s.viewer = c.viewer;
    s.log = g_common.log;
    return s;
}

}  // namespace

// The numbers are written out by hand, so a change to an exit code has to be repeated here.
const char* const kExitCodesText =
    "Exit codes: 0 success, 1 the service refused, 2 usage, 3 setup (library or configuration missing), "
    "4 partial delivery, 130 interrupted (Ctrl-C), 143 terminated.";

bool Context::Interrupted() const { return g_interrupt.load() != 0; }
int Context::InterruptExit() const {
    const int code = g_interrupt.load();
    return code != 0 ? code : kExitInterrupted;
}
// For a body to call between steps: the Failure unwinds to OnRun, which reports it and exits with
// the interrupt's code.
void Context::CheckInterrupted(const char* what) const {
    if (Interrupted()) throw Failure(InterruptExit(), std::string("interrupted: ") + what);
}

void Startup(int argc, char** argv) {
    g_args = ArgumentsUtf8(argc, argv);
    // Pairs of argument index and offset where the secret starts. "--session=abc" as argument 2
    // gives (2, 10); "--session abc" there gives (3, 0).
    std::vector<std::pair<int, size_t>> spans;
    for (size_t i = 1; i < g_args.size(); ++i) {
        const std::string& a = g_args[i];
        if (a.compare(0, 2, "--") != 0) continue;
        const size_t eq = a.find('=');
        if (!IsSessionLike(a.substr(0, eq))) continue;
        if (eq != std::string::npos) {
            g_secrets.push_back(a.substr(eq + 1));
            spans.emplace_back(static_cast<int>(i), eq + 1);
        } else if (i + 1 < g_args.size()) {
            g_secrets.push_back(g_args[i + 1]);
            spans.emplace_back(static_cast<int>(i + 1), 0);
        }
    }
    // Only where the arguments given by the system are those we read.
    if (static_cast<size_t>(argc) == g_args.size()) os::HideArguments(argc, argv, spans);
    // Created before the interrupts are hooked, so the handler finds a window to wake.
    g_window = new EventWindow;
    os::CatchInterrupts([](int code) {
        int none = 0;
        // Succeeds only while the value is still 0, so a second signal cannot change the exit
        // code: after 130, a later 143 is ignored.
        g_interrupt.compare_exchange_strong(none, code);
        if (g_window) g_window->Interrupt();
    });
}

// Each command binds its options to the same g_common, so a body need not know which command
// received them.
void AddCommonOptions(CLI::App& a) {
    a.add_option("--lib", g_common.lib,
                 "Folder of the fax client library (lumioCLIB.dll and lumio.conf); default: RAVOFAX_LIB, then lib in "
                 "the settings file, then the stand-in installed with the program")
        ->type_name("DIR");
    a.add_option("--user", g_common.user, "User id at the fax service; default: RAVOFAX_USER, then the settings file")
        ->type_name("ID");
    a.add_option("--session", g_common.session,
                 "Session id; default: RAVOFAX_SESSION, then where the settings file points, which keeps it out of "
                 "the shell history and the process list. Never shown or logged")
        ->type_name("ID");
    a.add_flag("--log", g_common.log, "Switch the module's log on (FAX_LOG in the library's folder)");
    a.add_flag("--json", g_common.json, "Print one JSON object per line, UTF-8, for scripts (see docs/json.md)");
    a.add_flag("--quiet", g_common.quiet, "Leave out the notice that the stand-in simulates the service");
}

CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description,
                     std::vector<Example> examples) {
    CLI::App* c = app.add_subcommand(name, description);
    AddCommonOptions(*c);
    c->set_version_flag("--version", std::string("ravofax ") + RAVOFAX_VERSION);
    std::string footer;
    if (!examples.empty()) {
        footer = "Examples:\n";
        for (const Example& e : examples) footer += "  " + e.first + "\n      " + e.second + "\n";
        footer += "\n";
    }
    c->footer(footer + kExitCodesText);
    // The examples are moved away here, so the footer has to be built before this line.
    g_examples[c] = std::move(examples);
    return c;
}

const std::vector<Example>& ExamplesOf(const CLI::App* command) {
    // Static, so the reference returned for a command without examples stays valid.
    static const std::vector<Example> none;
    auto it = g_examples.find(command);
    return it == g_examples.end() ? none : it->second;
}

// Output is built inside the callback because the json and quiet flags are known only after
// parsing. Resolve runs within the try, so a setup failure is reported like one from the body. A
// Failure keeps its own exit code; other standard exceptions become kExitRefused.
void OnRun(CLI::App* command, std::function<int(Context&)> body) {
    command->callback([body = std::move(body)] {
        Output out(g_common.json, g_common.quiet);
        Context ctx;
        ctx.out = &out;
        ctx.window = g_window;
        try {
            ctx.settings = Resolve(ctx);
            g_exit = body(ctx);
        } catch (const Failure& f) {
            out.Error(f);
            g_exit = f.exit;
        } catch (const std::exception& e) {
            out.Error(Failure(kExitRefused, std::string("unexpected failure: ") + e.what()));
            g_exit = kExitRefused;
        }
    });
}

int Run(CLI::App& app) {
    bool json = false;
    // Looked for by hand, since a failed parse may stop before g_common.json is set and the error
    // must still come in the form asked for.
    for (size_t i = 1; i < g_args.size(); ++i) json = json || g_args[i] == "--json";
    try {
        // CLI11 takes a vector of arguments last first: "ravofax send a.pdf" becomes {"a.pdf",
        // "send"}, with the program's name dropped.
        std::vector<std::string> rest(g_args.rbegin(), g_args.rend() - (g_args.empty() ? 0 : 1));
        app.parse(rest);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        const CLI::App* command = nullptr;
        // The empty filter yields every registered command, hence the test for the one actually
        // parsed.
        for (const CLI::App* c : app.get_subcommands({}))
            if (c->parsed()) command = c;
        const std::vector<std::string> extras = ShownExtras(app.remaining(true));
        std::string what;
        if (!command) {
            std::string word;
            // The first leftover that is not an option is taken for a mistyped command. If that is
            // "***", a masked session value, the message asks for a command instead of naming it.
            for (const std::string& x : extras)
                if (word.empty() && !x.empty() && x[0] != '-') word = x;
            std::string names;
            for (const CLI::App* c : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + c->get_name();
            what = word.empty() || word == "***" ? "give a command: " + names : "no command " + word + " (the commands: " + names + ")";
        } else if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
            what = (extras.size() == 1 ? "unexpected argument: " : "unexpected arguments: ") + Join(extras);
        } else {
            // The parser's own text can quote the value it rejected, so it is masked; the extras
            // above already were.
            what = Masked(e.what());
        }
        const std::string help = command ? "ravofax " + command->get_name() + " --help" : std::string("ravofax --help");
        Output(json).Error(Failure(kExitUsage, "usage: " + what + " (see " + help + ")"));
        return kExitUsage;
    }
    return g_exit;
}

}  // namespace cli
