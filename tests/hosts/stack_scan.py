"""Reads the disassembly of 32-bit Windows modules and fails for any function
that loads or stores an SSE value on its stack in a form that needs 16-byte
alignment without having aligned its own frame first. A caller keeping only
the ABI's 4 bytes would make such an access fault, on whatever path or
thread reaches it.

    python3 stack_scan.py OBJDUMP MODULE...
"""
import re
import subprocess
import sys

# SSE forms whose memory operand may sit at any address.
UNALIGNED_OK = {"movups", "movupd", "movdqu", "lddqu", "movq", "movd", "movlps", "movhps", "movlpd", "movhpd",
                "pinsrb", "pinsrw", "pinsrd", "pextrb", "pextrw", "pextrd", "cvtps2pd", "cvtdq2pd"}
FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
STACK_SLOT = re.compile(r"\(%e[sb]p[,)]")

objdump, modules = sys.argv[1], sys.argv[2:]
faults = 0
for module in modules:
    text = subprocess.run([objdump, "-d", "--no-show-raw-insn", module], check=True, capture_output=True,
                          text=True).stdout
    function, aligned, scanned = "?", False, 0
    for line in text.splitlines():
        m = FUNCTION.match(line)
        if m:
            function, aligned = m.group(1), False
            continue
        parts = line.split(":", 1)
        if len(parts) != 2 or not re.fullmatch(r"\s*[0-9a-f]+", parts[0]):
            continue
        fields = parts[1].split(None, 1)
        if not fields:
            continue
        op, args = fields[0], fields[1] if len(fields) > 1 else ""
        if op == "and" and args.replace(" ", "").startswith("$0xfffffff0,%esp"):
            aligned = True
        if "%xmm" not in args or not STACK_SLOT.search(args):
            continue
        scanned += 1
        if aligned or op in UNALIGNED_OK or op.endswith(("ss", "sd")):
            continue
        faults += 1
        print("%s: %s: %s %s on an unaligned frame" % (module, function, op, args))
    print("%s: %d SSE stack accesses checked" % (module, scanned))
sys.exit(1 if faults else 0)
