// ravofax help: a command's help, the legend of result codes, and the man
// page and shell completions, all made from the same texts as --help.
#include <memory>
#include <set>

#include "commands.h"
#include "app.h"
#include "os.h"
#include "reasons.h"
#include "table.h"

namespace cli {

namespace {

struct HelpArgs {
    std::string topic, arg;
};

std::vector<const CLI::App*> Commands(const CLI::App& app) {
    std::vector<const CLI::App*> out;
    for (const CLI::App* c : app.get_subcommands({})) out.push_back(c);
    return out;
}

bool IsFlag(const CLI::Option* o) { return o->get_expected_max() == 0; }

// The options of a command without the ones every command has.
std::vector<const CLI::Option*> OwnOptions(const CLI::App* c) {
    static const std::set<std::string> common{"--lib", "--user", "--session", "--log", "--json", "--quiet",
                                              "--help", "--version"};
    std::vector<const CLI::Option*> out;
    for (const CLI::Option* o : c->get_options())
        if (!o->get_lnames().empty() && !common.count("--" + o->get_lnames()[0])) out.push_back(o);
    return out;
}

std::vector<const CLI::Option*> Positionals(const CLI::App* c) {
    std::vector<const CLI::Option*> out;
    for (const CLI::Option* o : c->get_options())
        if (!o->nonpositional()) out.push_back(o);
    return out;
}

std::string Names(const CLI::Option* o) {
    std::string s;
    for (const std::string& n : o->get_snames()) s += (s.empty() ? "-" : ", -") + n;
    for (const std::string& n : o->get_lnames()) s += (s.empty() ? "--" : ", --") + n;
    return s;
}

// --- the legend --------------------------------------------------------------

std::string Legend() {
    const Lang lang = UserLanguage();
    std::string out = "Delivery results (send --wait, watch, jobs, status):\n";
    auto table = [&](bool delivery) {
        Table t({{"CODE", Table::Right}, {"MEANING"}, {lang == Lang::Korean ? "ENGLISH" : "KOREAN"}});
        for (const Reason& r : Reasons())
            if (r.delivery == delivery)
                t.AddRow({std::to_string(r.code), lang == Lang::Korean ? r.korean : r.english,
                          lang == Lang::Korean ? r.english : r.korean});
        return t.Render();
    };
    out += table(true);
    out += "Any other result of a destination is a failure with the service's code.\n\n";
    out += "Codes of a refused call (the service's, and from 3500 up the module's own):\n";
    out += table(false);
    out += "\nErrors show the code with the module's own message, as in\n"
           "  ravofax: login as demo failed (17 비밀번호 오류); check --session or RAVOFAX_SESSION\n";
    return out;
}

// --- the man page --------------------------------------------------------------

std::string Roff(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

std::string ManPage(const CLI::App& app) {
    std::string m;
    m += ".TH RAVOFAX 1 \"\" \"ravofax " RAVOFAX_VERSION "\" \"User Commands\"\n";
    m += ".SH NAME\nravofax \\- send and receive faxes through the RavoFax module\n";
    m += ".SH SYNOPSIS\n.B ravofax\n.I command\n[\\fIoptions\\fR]\n";
    m += ".SH DESCRIPTION\n" +
         Roff("ravofax sends documents to fax numbers through an internet fax service, waits for the outcome of "
              "every destination, lists sent jobs and received faxes, saves received faxes as they arrive, and "
              "reports every result code in words. It is a host of the RavoFax module like any other; without "
              "--lib it runs against the stand-in installed with it, which simulates the service on this machine "
              "(and says so on standard error).") +
         "\n";
    auto option = [&m](const CLI::Option* o) {
        m += ".TP\n.B " + Roff(Names(o));
        if (!IsFlag(o)) m += " \\fI" + Roff(o->get_type_name()) + "\\fR";
        m += "\n" + Roff(o->get_description()) + "\n";
    };
    m += ".SH COMMANDS\n";
    for (const CLI::App* c : Commands(app)) {
        m += ".SS " + Roff(c->get_name());
        for (const CLI::Option* p : Positionals(c)) m += " " + Roff(p->get_name());
        m += "\n" + Roff(c->get_description()) + "\n";
        for (const CLI::Option* o : OwnOptions(c)) option(o);
        const std::vector<Example>& examples = ExamplesOf(c);
        if (!examples.empty()) {
            m += ".PP\nExamples:\n";
            for (const Example& e : examples) m += ".TP 4\n\\fB" + Roff(e.first) + "\\fR\n" + Roff(e.second) + "\n";
        }
    }
    m += ".SH COMMON OPTIONS\nEvery command takes these.\n";
    for (const CLI::Option* o : app.get_options())
        if (!o->get_lnames().empty()) option(o);
    m += ".SH TIMES\n" +
         Roff("Times are local: 2026-12-24 09:30, 202612240930, 20261224 (a whole day), today, yesterday, tomorrow "
              "09:00, +2h (two hours from now), -7d or 7d (seven days ago; 7d after --at means seven days ahead); "
              "units m, h, d, w. Reservations (--at) must lie in the future and at most two years ahead.") +
         "\n";
    m += ".SH RESULT CODES\n" + Roff("ravofax help codes prints the legend; delivery results are:") + "\n";
    for (const Reason& r : Reasons())
        if (r.delivery) m += ".TP\n.B " + std::to_string(r.code) + "\n" + Roff(r.english) + " (" + r.korean + ")\n";
    m += ".SH EXIT STATUS\n" + Roff(kExitCodesText) + "\n";
    m += ".SH ENVIRONMENT\n";
    const std::pair<const char*, const char*> env[] = {
        {"RAVOFAX_USER", "the user id, when --user is not given"},
        {"RAVOFAX_SESSION", "the session id: the safe place for it, out of the shell history and the process list"},
        {"RAVOFAX_LIB", "the folder of the fax client library, when --lib is not given"},
        {"RAVOFAX_VIEWER", "the program that open starts with a saved document (default: the desktop's own)"},
        {"RAVOFAX_DOWNLOAD_HOST", "read by the module: the host of the fax documents' download addresses"},
        {"LANG, LC_ALL, LC_MESSAGES", "a Korean locale (ko...) shows the reasons in Korean"},
    };
    for (const auto& [name, what] : env) m += ".TP\n.B " + Roff(name) + "\n" + Roff(what) + "\n";
    m += ".SH FILES\n.TP\n.I ~/.config/ravofax/config.ini\n" +
         Roff("Settings (also $XDG_CONFIG_HOME/ravofax/config.ini): lib, user, session_file (a file whose first "
              "line is the session id), session_env (a variable that holds it), session (the id itself, only if "
              "you must), save_dir (where watch saves received faxes), viewer.") +
         "\n.TP\n.I ~/.local/state/ravofax/saved.tsv\n" +
         Roff("Where watch --save put each received fax, so that open finds it.") + "\n";
    m += ".SH SEE ALSO\n" + Roff("guide.md (the host developer's guide) and json.md (every record of --json) in the "
                                 "package's documentation folder.") +
         "\n";
    return m;
}

// --- shell completion ------------------------------------------------------------

std::string ValueCompletion(const CLI::Option* o, bool zsh) {
    const std::string n = o->get_lnames().empty() ? std::string() : o->get_lnames()[0];
    if (n == "file" || n == "to-file" || n == "output") return zsh ? "_files" : "file";
    if (n == "lib" || n == "save") return zsh ? "_files -/" : "dir";
    if (n == "encoding") return zsh ? "(utf-8 cp949)" : "utf-8 cp949";
    return {};
}

std::string Bash(const CLI::App& app) {
    std::string commands, common;
    for (const CLI::App* c : Commands(app)) commands += (commands.empty() ? "" : " ") + c->get_name();
    for (const CLI::Option* o : app.get_options())
        for (const std::string& n : o->get_lnames()) common += " --" + n;
    std::string s = "# bash completion for ravofax (made by: ravofax help completion bash)\n"
                    "_ravofax() {\n"
                    "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                    "    local commands=\"" + commands + "\" cmd=\"\" i\n"
                    "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                    "        case \" $commands \" in *\" ${COMP_WORDS[i]} \"*) cmd=${COMP_WORDS[i]}; break ;; esac\n"
                    "    done\n"
                    "    case \"$prev\" in\n";
    std::set<std::string> seenFiles, seenDirs;
    std::string files, dirs, encodings;
    for (const CLI::App* c : Commands(app))
        for (const CLI::Option* o : c->get_options()) {
            const std::string kind = ValueCompletion(o, false);
            for (const std::string& n : o->get_lnames()) {
                if (kind == "file" && seenFiles.insert(n).second) files += (files.empty() ? "--" : "|--") + n;
                if (kind == "dir" && seenDirs.insert(n).second) dirs += (dirs.empty() ? "--" : "|--") + n;
            }
            for (const std::string& n : o->get_snames())
                if (kind == "file" && seenFiles.insert(n).second) files += "|-" + n;
        }
    if (!files.empty()) s += "        " + files + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    if (!dirs.empty()) s += "        " + dirs + ") COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
    s += "        --encoding) COMPREPLY=($(compgen -W \"utf-8 cp949\" -- \"$cur\")); return ;;\n"
         "    esac\n"
         "    local words\n"
         "    case \"$cmd\" in\n"
         "        \"\") words=\"$commands" + common + "\" ;;\n"
         "        help) words=\"$commands codes\" ;;\n";
    for (const CLI::App* c : Commands(app)) {
        if (c->get_name() == "help") continue;
        std::string w;
        for (const CLI::Option* o : c->get_options())
            for (const std::string& n : o->get_lnames()) w += (w.empty() ? "--" : " --") + n;
        s += "        " + c->get_name() + ") words=\"" + w + "\" ;;\n";
    }
    s += "    esac\n"
         "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
         "}\n"
         "complete -o default -F _ravofax ravofax\n";
    return s;
}

// A zsh _arguments description: brackets, colons and quotes escaped, and
// only up to the first stop.
std::string ZshText(std::string text) {
    const size_t stop = text.find_first_of(";(");
    if (stop != std::string::npos) text.resize(stop);
    while (!text.empty() && (text.back() == ' ' || text.back() == ',')) text.pop_back();
    std::string out;
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else if (c == '[' || c == ']' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out;
}

std::string ZshOption(const CLI::Option* o) {
    std::string names;
    std::vector<std::string> all;
    for (const std::string& n : o->get_snames()) all.push_back("-" + n);
    for (const std::string& n : o->get_lnames()) all.push_back("--" + n);
    const bool repeat = o->get_expected_max() > 1 && !IsFlag(o);
    std::string out;
    if (all.size() > 1) {
        std::string group;
        for (const std::string& n : all) group += (group.empty() ? "" : " ") + n;
        out = "'(" + group + ")'{";
        for (size_t i = 0; i < all.size(); ++i) out += (i ? "," : "") + all[i];
        out += "}'";
    } else {
        out = std::string("'") + (repeat ? "*" : "") + all[0];
    }
    out += "[" + ZshText(o->get_description()) + "]";
    if (!IsFlag(o)) out += ":" + ZshText(o->get_type_name()) + ":" + ValueCompletion(o, true);
    return out + "'";
}

std::string Zsh(const CLI::App& app) {
    std::string s = "#compdef ravofax\n"
                    "# zsh completion for ravofax (made by: ravofax help completion zsh)\n"
                    "_ravofax() {\n"
                    "    local curcontext=\"$curcontext\" state line\n"
                    "    typeset -A opt_args\n"
                    "    local -a commands\n"
                    "    commands=(\n";
    for (const CLI::App* c : Commands(app))
        s += "        '" + c->get_name() + ":" + ZshText(c->get_description()) + "'\n";
    s += "    )\n"
         "    _arguments -C \\\n";
    for (const CLI::Option* o : app.get_options())
        if (!o->get_lnames().empty()) s += "        " + ZshOption(o) + " \\\n";
    s += "        '1: :->command' \\\n"
         "        '*:: :->args'\n"
         "    case $state in\n"
         "        command) _describe -t commands 'ravofax command' commands ;;\n"
         "        args)\n"
         "            case $line[1] in\n";
    for (const CLI::App* c : Commands(app)) {
        s += "                " + c->get_name() + ")\n                    _arguments";
        for (const CLI::Option* o : c->get_options())
            if (!o->get_lnames().empty() || !o->get_snames().empty()) s += " \\\n                        " + ZshOption(o);
        if (c->get_name() == "help") s += " \\\n                        '1:topic:(${commands%%:*} codes)'";
        s += " ;;\n";
    }
    s += "            esac ;;\n"
         "    esac\n"
         "}\n"
         "_ravofax \"$@\"\n";
    return s;
}

int Help(Context& ctx, const CLI::App& app, const HelpArgs& a) {
    if (a.topic.empty()) {
        os::WriteText(os::Stream::Out, app.help());
        return kExitOk;
    }
    if (a.topic == "codes") {
        std::string legend = Legend();
        legend.pop_back();
        ctx.out->Text(legend);
        return kExitOk;
    }
    if (a.topic == "man") {
        os::WriteUtf8(os::Stream::Out, ManPage(app));
        return kExitOk;
    }
    if (a.topic == "completion") {
        if (a.arg == "bash") {
            os::WriteUtf8(os::Stream::Out, Bash(app));
            return kExitOk;
        }
        if (a.arg == "zsh") {
            os::WriteUtf8(os::Stream::Out, Zsh(app));
            return kExitOk;
        }
        throw Failure(kExitUsage, "help completion: name the shell, bash or zsh");
    }
    for (const CLI::App* c : Commands(app)) {
        if (c->get_name() != a.topic) continue;
        os::WriteText(os::Stream::Out, c->help(app.get_name()));
        return kExitOk;
    }
    std::string names;
    for (const CLI::App* c : Commands(app)) names += ", " + c->get_name();
    throw Failure(kExitUsage, "help " + a.topic + ": no such topic (codes" + names + ")");
}

}  // namespace

void setup_help(CLI::App& app) {
    auto a = std::make_shared<HelpArgs>();
    CLI::App* c = AddCommand(app, "help",
                             "Help on a command (ravofax help send), the legend of result codes (ravofax help codes), "
                             "the man page (ravofax help man) or shell completion (ravofax help completion bash|zsh)",
                             {{"ravofax help codes", "What each result and error code means."},
                              {"ravofax help send", "The same as ravofax send --help."}});
    c->add_option("TOPIC", a->topic, "A command, codes, man or completion")->type_name("WORD");
    c->add_option("SHELL", a->arg, "For completion: bash or zsh")->type_name("WORD");
    const CLI::App* root = &app;
    OnRun(c, [a, root](Context& ctx) { return Help(ctx, *root, *a); });
}

}  // namespace cli
