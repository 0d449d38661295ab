// ravofax fetch: one document from its download address into a file.
#include <memory>

#include "app.h"
#include "commands.h"
#include "download.h"
#include "records.h"

namespace cli {

namespace {

struct FetchArgs {
    std::string address, file;
    bool force = false;
};

int Fetch(Context& ctx, const FetchArgs& a) {
    if (!IsWebAddress(a.address))
        throw Failure(kExitUsage, "ADDRESS " + a.address + ": expected an http:// or https:// address");
    const std::string file = AbsolutePath(a.file);
    HttpResult r;
    std::string error;
    if (!DownloadTo(a.address, file, a.force, r, error))
        throw Failure(r.status == 0 && error.find("exists already") != std::string::npos ? kExitUsage : kExitRefused,
                      "cannot fetch " + a.address, 0, "", error);
    ctx.out->Json([&] { return JsonFetched(a.address, file, static_cast<long long>(r.bytes), r.contentType); });
    ctx.out->Text("saved " + std::to_string(r.bytes) + " bytes as " + file);
    return kExitOk;
}

}  // namespace

void setup_fetch(CLI::App& app) {
    auto a = std::make_shared<FetchArgs>();
    CLI::App* c = AddCommand(app, "fetch",
                             "Download a fax document from its download address (as watch and the send results show "
                             "it) into a file",
                             {{"ravofax fetch \"http://files.example/...\" -o fax.tif", "Save that document as fax.tif."}});
    c->add_option("ADDRESS", a->address, "The download address (http:// or https://)")->required()->type_name("URL");
    c->add_option("-o,--output", a->file, "The file to write")->required()->type_name("FILE");
    c->add_flag("--force", a->force, "Replace the file if it exists");
    OnRun(c, [a](Context& ctx) { return Fetch(ctx, *a); });
}

}  // namespace cli
