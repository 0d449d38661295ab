#!/usr/bin/env python3
"""Makes the documents whose pages the stand-in must count as the reference
tools do: PDFs and TIFFs written by ghostscript, qpdf, libtiff's tools,
img2pdf, poppler and cairo, then updated, prefixed, damaged and cut.

    make_page_corpus.py DIR

writes the documents into DIR with DIR/manifest.txt, one "NAME PAGES" line
each, PAGES as `qpdf --show-npages` (PDF) or `tiffinfo` (TIFF) reports it,
1 where the tool cannot read the file. Each document also carries the count
it was made to have; the run fails where the reference tool disagrees, so a
document that does not test what it says is never used.
"""
import os
import re
import shutil
import subprocess
import sys

out = sys.argv[1]
work = os.path.join(out, "work")
shutil.rmtree(out, ignore_errors=True)
os.makedirs(work)
entries = []  # (name, kind, intended pages or None where only the tool decides)


def run(*args, ok=(0,)):
    p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=work)
    if p.returncode not in ok:
        sys.exit("%s failed (%d): %s" % (" ".join(args), p.returncode, p.stderr.decode(errors="replace")))
    return p.stdout.decode(errors="replace")


def path(name):
    return os.path.join(out, name)


def read(name):
    with open(name if os.path.isabs(name) else path(name), "rb") as f:
        return f.read()


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


def add(name, kind, pages):
    entries.append((name, kind, pages))


def postscript(pages):
    ps = os.path.join(work, "p%d.ps" % pages)
    with open(ps, "w") as f:
        f.write("/Helvetica findfont 24 scalefont setfont\n"
                "1 1 %d { 72 720 moveto (Page ) show 3 string cvs show showpage } for\n" % pages)
    return ps


def gs(device, pages, name, *extra):
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-r72", "-sDEVICE=" + device, *extra,
        "-o", path(name), postscript(pages))


def show(name, what):
    return run("qpdf", "--show-object=" + what, path(name)).strip()


def ref(text):
    return re.search(r"(\d+) 0 R", text).group(1)


def update(base, name, objects):
    """An incremental update of `base`: the objects appended with a
    cross-reference section of their own and a trailer pointing back."""
    data = read(base)
    prev = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
    trailer = show(base, "trailer")
    size = int(re.search(r"/Size (\d+)", trailer).group(1))
    root = ref(re.search(r"/Root \d+ 0 R", trailer).group(0))
    data += b"\n"
    offsets = {}
    for num, body in sorted(objects.items()):
        offsets[num] = len(data)
        data += b"%d 0 obj\n%s\nendobj\n" % (num, body.encode())
    xref = len(data)
    data += b"xref\n0 1\n0000000000 65535 f \n"
    for num in sorted(offsets):
        data += b"%d 1\n%010d 00000 n \n" % (num, offsets[num])
    size = max([size] + [n + 1 for n in objects])
    data += b"trailer\n<< /Size %d /Root %s 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        size, root.encode(), prev, xref)
    write(name, data)
    return size


def page_tree(name):
    """The numbers of the page tree's root and of its pages, and the root's text."""
    catalog = show(name, ref(re.search(r"/Root \d+ 0 R", show(name, "trailer")).group(0)))
    pages = ref(re.search(r"/Pages \d+ 0 R", catalog).group(0))
    kids = re.findall(r"page \d+: (\d+) 0 R", run("qpdf", "--show-pages", path(name)))
    return pages, kids, show(name, pages)


def with_kids(tree, kids):
    tree = re.sub(r"/Kids \[[^\]]*\]", "/Kids [ %s ]" % " ".join(k + " 0 R" for k in kids), tree)
    return re.sub(r"/Count \d+", "/Count %d" % len(kids), tree)


def whole_pdf(objects):
    """A PDF written here, object by object, with its cross-reference table."""
    data = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n%s\nendobj\n" % (i, body.encode())
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        data += b"%010d 00000 n \n" % off
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(data)


# --- PDF ---
gs("pdfwrite", 3, "gs-3.pdf")
add("gs-3.pdf", "pdf", 3)
gs("pdfwrite", 30, "gs-30.pdf")
add("gs-30.pdf", "pdf", 30)
run("qpdf", "--object-streams=generate", path("gs-30.pdf"), path("objstm-30.pdf"))
add("objstm-30.pdf", "pdf", 30)
run("qpdf", "--object-streams=generate", "--force-version=2.0", path("gs-3.pdf"), path("pdf20-3.pdf"))
add("pdf20-3.pdf", "pdf", 3)
run("qpdf", "--encrypt", "", "owner", "256", "--", path("gs-30.pdf"), path("aes256-30.pdf"))
add("aes256-30.pdf", "pdf", 30)
run("qpdf", "--encrypt", "", "owner", "128", "--use-aes=y", "--", path("gs-3.pdf"), path("aes128-3.pdf"))
add("aes128-3.pdf", "pdf", 3)
# Without the user password no reader gets at the pages.
run("qpdf", "--encrypt", "secret", "owner", "256", "--", path("gs-3.pdf"), path("user-password.pdf"))
add("user-password.pdf", "pdf", 1)
run("qpdf", "--linearize", path("gs-30.pdf"), path("linearized-30.pdf"))
add("linearized-30.pdf", "pdf", 30)
run("pdfunite", path("gs-3.pdf"), path("gs-30.pdf"), path("pdfunite-33.pdf"))
add("pdfunite-33.pdf", "pdf", 33)
run("pdftocairo", "-pdf", path("gs-3.pdf"), path("cairo-3.pdf"))
add("cairo-3.pdf", "pdf", 3)
gs("pngmono", 2, os.path.join(work, "img-%d.png"))
run("img2pdf", "-o", path("img2pdf-2.pdf"), os.path.join(work, "img-1.png"), os.path.join(work, "img-2.png"))
add("img2pdf-2.pdf", "pdf", 2)

# Incremental updates of gs-3.pdf: a page added, a page annotated, the last page deleted.
root, kids, tree = page_tree("gs-3.pdf")
first = show("gs-3.pdf", kids[0])
size = int(re.search(r"/Size (\d+)", show("gs-3.pdf", "trailer")).group(1))
update("gs-3.pdf", "update-added-4.pdf", {size: first, int(root): with_kids(tree, kids + [str(size)])})
add("update-added-4.pdf", "pdf", 4)
annotated = first[: first.rindex(">>")] + " /Annots [ %d 0 R ] >>" % size
update("gs-3.pdf", "update-annotated-3.pdf", {
    int(kids[0]): annotated,
    size: "<< /Type /Annot /Subtype /Text /Rect [ 72 72 96 96 ] /Contents (checked) /P %s 0 R >>" % kids[0]})
add("update-annotated-3.pdf", "pdf", 3)
update("gs-3.pdf", "update-deleted-2.pdf", {int(root): with_kids(tree, kids[:-1])})
add("update-deleted-2.pdf", "pdf", 2)

# A page tree of three levels, the media box inherited from the root.
leaf = "<< /Type /Page /Parent %d 0 R >>"
write("nested-7.pdf", whole_pdf([
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 7 /MediaBox [ 0 0 595 842 ] >>",
    "<< /Type /Pages /Parent 2 0 R /Kids [ 6 0 R 7 0 R 5 0 R ] /Count 5 >>",
    "<< /Type /Pages /Parent 2 0 R /Kids [ 11 0 R 12 0 R ] /Count 2 >>",
    "<< /Type /Pages /Parent 3 0 R /Kids [ 8 0 R 9 0 R 10 0 R ] /Count 3 >>",
    leaf % 3, leaf % 3, leaf % 5, leaf % 5, leaf % 5, leaf % 4, leaf % 4]))
add("nested-7.pdf", "pdf", 7)

# Bytes before the header, as mail gateways and some scanners leave them.
write("leading-crlf-3.pdf", b"\r\n" + read("gs-3.pdf"))
add("leading-crlf-3.pdf", "pdf", 3)
write("leading-text-30.pdf", b"Content-Type: application/pdf\r\n\r\n" + read("objstm-30.pdf"))
add("leading-text-30.pdf", "pdf", 30)

# Damaged: a wrong cross-reference offset (recovered), a file cut short, noise.
data = read("gs-3.pdf")
at = data.rindex(b"startxref")
write("damaged-xref-3.pdf", data[:at] + re.sub(rb"startxref\s+\d+", b"startxref\n17", data[at:]))
add("damaged-xref-3.pdf", "pdf", 3)
data = read("gs-30.pdf")
write("cut-short.pdf", data[: len(data) * 2 // 3])
add("cut-short.pdf", "pdf", None)
write("missing-middle.pdf", data[: len(data) // 3] + data[len(data) // 2:])
add("missing-middle.pdf", "pdf", None)
write("noise.pdf", b"%PDF-1.4\n" + bytes((i * 7919 + 13) % 251 for i in range(4000)))
add("noise.pdf", "pdf", 1)

# --- TIFF ---
gs("tiffg3", 3, "g3-3.tif")
add("g3-3.tif", "tiff", 3)
gs("tiffg4", 3, "g4-3.tif")
add("g4-3.tif", "tiff", 3)
gs("tiffg4", 30, "g4-30.tif")
add("g4-30.tif", "tiff", 30)
run("tiffcp", "-B", path("g4-3.tif"), path("big-endian-3.tif"))
add("big-endian-3.tif", "tiff", 3)
run("tiffcp", "-8", "-L", path("g4-3.tif"), path("bigtiff-le-3.tif"))
add("bigtiff-le-3.tif", "tiff", 3)
run("tiffcp", "-8", "-B", path("g4-30.tif"), path("bigtiff-be-30.tif"))
add("bigtiff-be-30.tif", "tiff", 30)
# Codecs the count never needs: the directories read all the same.
run("tiffcp", "-c", "zip", path("g4-3.tif"), path("deflate-3.tif"))
add("deflate-3.tif", "tiff", 3)
run("tiffcp", "-c", "lzw", path("g3-3.tif"), path("lzw-3.tif"))
add("lzw-3.tif", "tiff", 3)
gs("tiffgray", 3, os.path.join(work, "gray-3.tif"))
run("tiffcp", "-c", "jpeg", "-r", "16", os.path.join(work, "gray-3.tif"), path("jpeg-3.tif"))
add("jpeg-3.tif", "tiff", 3)


def ifd_chain(data):
    """Offsets of a classic little-endian TIFF's directories and of each one's next pointer."""
    chain = []
    at = int.from_bytes(data[4:8], "little")
    while at:
        n = int.from_bytes(data[at:at + 2], "little")
        nxt = at + 2 + 12 * n
        chain.append((at, nxt))
        at = int.from_bytes(data[nxt:nxt + 4], "little")
    return chain


data = bytearray(read("g4-3.tif"))
chain = ifd_chain(data)
data[chain[-1][1]:chain[-1][1] + 4] = chain[0][0].to_bytes(4, "little")  # the last points back at the first
write("loop-3.tif", bytes(data))
add("loop-3.tif", "tiff", 3)
data = read("g4-30.tif")
write("cut-short.tif", data[: len(data) // 2])
add("cut-short.tif", "tiff", None)

# --- neither ---
write("letter.txt", b"Dear sir,\r\nplease find the quotation attached.\r\n")
add("letter.txt", "none", 1)
write("empty.dat", b"")
add("empty.dat", "none", 1)
shutil.copy(os.path.join(work, "img-1.png"), path("scan.png"))
add("scan.png", "none", 1)

lines = []
for name, kind, intended in entries:
    if kind == "pdf":
        text = run("qpdf", "--show-npages", path(name), ok=(0, 2, 3)).strip()
        pages = int(text) if text.isdigit() and int(text) > 0 else 1
    elif kind == "tiff":
        text = run("tiffinfo", path(name), ok=(0, 1))
        pages = max(text.count("TIFF Directory at offset"), 1)
    else:
        pages = 1
    if intended is not None and pages != intended:
        sys.exit("%s: made for %d pages, the reference tool reads %d" % (name, intended, pages))
    lines.append("%s %d\n" % (name, pages))
shutil.rmtree(work)
with open(path("manifest.txt"), "w") as f:
    f.writelines(lines)
print("%d documents in %s" % (len(lines), out))
