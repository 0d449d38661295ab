#include "download.h"

#include <filesystem>
#include <fstream>

#include "args.h"
#include "document.h"
#include "os.h"
#include "saved.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

std::string PartOf(const std::string& target) { return target + ".ravofax-part"; }

std::string Head(const std::string& path) {
    std::ifstream in(os::PathOf(path), std::ios::binary);
    std::string head(kHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

// The extension of the FILE_NAME in a download address, when it is 1 to 8
// letters or digits.
std::string ExtensionInAddress(const std::string& address) {
    const size_t q = address.find("FILE_NAME=");
    if (q == std::string::npos) return {};
    const std::string name = address.substr(q + 10, address.find('&', q) - (q + 10));
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = AsciiLower(name.substr(dot + 1));
    if (ext.empty() || ext.size() > 8) return {};
    for (char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
    return ext == "tiff" ? std::string("tif") : ext;
}

bool Fetch(const std::string& address, const std::string& part, HttpResult& r, std::string& error) {
    if (HttpGet(address, part, r)) return true;
    std::error_code ec;
    fs::remove(os::PathOf(part), ec);
    error = r.error;
    return false;
}

bool Place(const std::string& part, const std::string& target, bool overwrite, std::string& error) {
    std::error_code ec;
    if (!overwrite && fs::exists(os::PathOf(target), ec)) {
        fs::remove(os::PathOf(part), ec);
        error = target + " exists already (nothing was overwritten)";
        return false;
    }
    fs::rename(os::PathOf(part), os::PathOf(target), ec);
    if (ec) {
        fs::remove(os::PathOf(part), ec);
        error = "cannot write " + target;
        return false;
    }
    return true;
}

}  // namespace

bool DownloadTo(const std::string& address, const std::string& target, bool overwrite, HttpResult& r,
                std::string& error) {
    std::error_code ec;
    if (!overwrite && fs::exists(os::PathOf(target), ec)) {
        error = target + " exists already (give --force to replace it)";
        return false;
    }
    const std::string part = PartOf(target);
    return Fetch(address, part, r, error) && Place(part, target, overwrite, error);
}

bool SaveReceived(const std::string& address, const std::string& dir, int mbn, std::string& saved, HttpResult& r,
                  std::string& error) {
    std::error_code ec;
    fs::create_directories(os::PathOf(dir), ec);
    const std::string part = os::Utf8Of(os::PathOf(dir) / os::PathOf(".fax-" + std::to_string(mbn))) + ".ravofax-part";
    if (!Fetch(address, part, r, error)) return false;
    std::string ext = ExtensionOf(KindOf(Head(part)));
    const std::string type = AsciiLower(r.contentType.substr(0, r.contentType.find(';')));
    if (ext.empty() && type == "application/pdf") ext = "pdf";
    if (ext.empty() && type == "image/tiff") ext = "tif";
    if (ext.empty()) ext = ExtensionInAddress(address);
    if (ext.empty()) ext = "dat";
    saved = FreeSaveName(dir, mbn, ext);
    return Place(part, saved, false, error);
}

}  // namespace cli
