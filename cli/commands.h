// The commands, one file each: setup_X registers the command's options and
// the work it runs once the command line has been read.
#pragma once

#include <CLI/CLI.hpp>

namespace cli {

void setup_send(CLI::App& app);
void setup_jobs(CLI::App& app);
void setup_status(CLI::App& app);
void setup_resend(CLI::App& app);
void setup_cancel(CLI::App& app);
void setup_inbox(CLI::App& app);
void setup_open(CLI::App& app);
void setup_fetch(CLI::App& app);
void setup_notify(CLI::App& app);
void setup_watch(CLI::App& app);
void setup_help(CLI::App& app);

}  // namespace cli
