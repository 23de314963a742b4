#!/usr/bin/env python3
"""Checks the promises of a release binary without running it:

    release-check.py EXE --build-info src/base/build_info.h [--objdump PROGRAM]
                     [--build-dir DIR]... [--program trampoline|checker] [--link-map MAP]
                     [--unsigned-sha256 HASH]

A signed binary (an Authenticode signature in its certificate table) is checked as the
bytes it was signed from: the signature is stripped first (the table cut off the end, its
directory entry cleared, the header checksum made again), and those bytes must be the ones
two builds of the sources give (--unsigned-sha256, the release build's hash).

- its size is within the budget (the trampoline's);
- it imports KERNEL32 and ntdll alone (the trampoline: no C runtime DLL, each DLL named once),
  or those and msvcrt and ADVAPI32 (the checker, which starts on the C runtime and reads the
  policy values through the registry's documented home);
- it holds no C++ runtime: no trace in the binary of the exception runtime (its type
  information, its terminate handler's words, its tables), the demangler or winpthread, and,
  given the link's map, no object of libstdc++'s, libsupc++'s, libgcc_eh's or winpthread's
  archive and no symbol of theirs (__cxa_*, __gxx_personality*, _Unwind_*, ...); the map
  also gives the share of the program that is the project's own code;
- it holds the identification marker exactly once, as single-byte characters (the
  trampoline), or not at all (the checker, which no tool may take for a trampoline);
- its version resource carries the build identifier and the program's own file name;
- its manifest is embedded where the loader looks for it (type 24, id 1) and asks for long
  paths (and, for the checker, UTF-8 as the code page);
- it is reproducible: no time stamp in the PE header or the resource directory, and no
  path of the build machine (each --build-dir, as UTF-8 or UTF-16) anywhere in it.

It prints the binary's SHA-256, which two builds of the same sources must share.

Every broken promise prints one line starting "release-check: FAIL"; the figures print on
success too, and go to the --figures file when one is named, so that the test run can show
them in every CI log. Exits 1 when anything failed.
"""

import argparse
import hashlib
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# Below the 128 KiB head in which the trampoline looks for another's marker
# (trampolineHeadBytes, src/driver/self_start.h): a trampoline must carry its marker there.
SIZE_BUDGET = 81920
MARKER = b"MURVO-CLAUDE-TRAMPOLINE::do-not-remove::v1"
# What each released Windows program promises beyond what both do.
PROGRAMS = {
    "trampoline": {"file": "murvo-desktop-trampoline.exe", "budget": SIZE_BUDGET, "markers": 1,
                   "code_page": None, "dlls": {"kernel32.dll", "ntdll.dll"}},
    # The checker reads the policy values through the registry's documented home, advapi32.
    "checker": {"file": "murvo-desktop-gateway-check.exe", "budget": None, "markers": 0,
                "code_page": "utf-8",
                "dlls": {"advapi32.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll"}},
}
# Windows 10 and Windows 11 share this supportedOS identifier.
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
# What the C++ runtime leaves in a stripped binary: the exception runtime's type information
# and its terminate handler's words, the demangler's words, winpthread's source path.
RUNTIME_TRACES = [
    (b"N10__cxxabiv1", "the C++ runtime's type information"),
    (b"St9exception", "std::exception's type information"),
    (b"terminate called", "the terminate handler"),
    (b"{default arg#", "the demangler"),
    (b"winpthreads", "winpthread"),
]
RUNTIME_SECTIONS = {".gcc_except_table", ".eh_frame"}
# The archives whose code is the C++ runtime or leans on it, and the names it defines.
RUNTIME_ARCHIVES = {"libstdc++.a", "libsupc++.a", "libgcc_eh.a", "libwinpthread.a", "libpthread.a"}
RUNTIME_SYMBOL = re.compile(r"^(__cxa_|__gxx_personality|_Unwind_|__cxxabiv1::|__gnu_cxx::__verbose_terminate|"
                            r"std::terminate|pthread_|_pthread_)")
RT_VERSION = 16
RT_MANIFEST = 24


class notPortableExecutable(Exception):
    pass


def buildIdentifier(header_path):
    """The identifier as the header defines it, from its major, minor and patch numbers."""
    with open(header_path, encoding="utf-8") as header:
        text = header.read()
    parts = []
    for part in ("MAJOR", "MINOR", "PATCH"):
        found = re.search(r"^#define TRAMPOLINE_BUILD_%s (\d+)$" % part, text, re.M)
        if not found:
            raise SystemExit("release-check: %s defines no TRAMPOLINE_BUILD_%s" % (header_path, part))
        parts.append(int(found.group(1)))
    return tuple(parts)


def sections(image):
    if image[:2] != b"MZ":
        raise notPortableExecutable("no MZ header")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe : pe + 4] != b"PE\0\0":
        raise notPortableExecutable("no PE signature")
    count, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
    if directories < optional:
        raise notPortableExecutable("unknown optional header 0x%x" % magic)
    table = []
    first = optional + optional_size
    for index in range(count):
        virtual_size, address, raw_size, raw_offset = struct.unpack_from("<IIII", image, first + 40 * index + 8)
        table.append((address, max(virtual_size, raw_size), raw_offset, raw_size))
    resource_rva, resource_size = struct.unpack_from("<II", image, directories + 8 * 2)
    return table, resource_rva, resource_size


def peChecksum(image, at):
    """The PE header checksum of the image, whose own checksum field lies at `at`."""
    data = image[:at] + b"\0\0\0\0" + image[at + 4 :]
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack("<%dH" % (len(data) // 2), data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + len(image)


def withoutSignature(image):
    """(the image with its Authenticode signature stripped, the signature's size), or
    (image, 0) when it carries none."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    security = optional + {0x10B: 96, 0x20B: 112}[magic] + 8 * 4
    offset, size = struct.unpack_from("<II", image, security)
    if size == 0:
        return image, 0
    if offset + size != len(image):
        raise notPortableExecutable("the certificate table is not the file's last part")
    stripped = bytearray(image[:offset])
    struct.pack_into("<II", stripped, security, 0, 0)
    struct.pack_into("<I", stripped, optional + 64, peChecksum(bytes(stripped), optional + 64))
    return bytes(stripped), size


def headerTimeStamp(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    return struct.unpack_from("<I", image, pe + 8)[0]


def fileOffset(table, rva):
    for address, size, raw_offset, raw_size in table:
        if address <= rva < address + size and rva - address < raw_size:
            return raw_offset + rva - address
    raise notPortableExecutable("address 0x%x lies in no section" % rva)


def resources(image):
    """Every resource as (type, name, language, bytes); ids are ints, names are texts."""
    table, root_rva, root_size = sections(image)
    if root_size == 0:
        return []
    root = fileOffset(table, root_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", image, root + directory + 12)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", image, root + directory + 16 + 8 * index)
            if name & 0x80000000:
                at = root + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", image, at)[0]
                name = image[at + 2 : at + 2 + 2 * length].decode("utf-16-le")
            yield name, target

    found = []
    stamp = struct.unpack_from("<I", image, root + 4)[0]
    if stamp:
        found.append(("time stamp", None, None, stamp))
    for kind, kind_target in entries(0):
        for name, name_target in entries(kind_target & 0x7FFFFFFF):
            for language, leaf in entries(name_target & 0x7FFFFFFF):
                data_rva, size = struct.unpack_from("<II", image, root + leaf)
                at = fileOffset(table, data_rva)
                found.append((kind, name, language, image[at : at + size]))
    return found


def versionNodes(data, at=0):
    """The VS_VERSIONINFO tree: (key, value bytes, children) from the node at `at`."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end : key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6 : key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_at : value_at + value_size]
    children = []
    child = (value_at + value_size + 3) & ~3
    while child + 6 <= end:
        child_length = struct.unpack_from("<H", data, child)[0]
        if child_length == 0:
            break
        children.append(versionNodes(data, child))
        child = (child + child_length + 3) & ~3
    return key, value, children


def checkVersion(found, expected, original_filename, fail, show):
    blocks = [data for kind, name, language, data in found if kind == RT_VERSION]
    if len(blocks) != 1:
        fail("version: %d version resources, want 1" % len(blocks))
        return
    try:
        key, fixed, children = versionNodes(blocks[0])
    except (struct.error, UnicodeDecodeError) as broken:
        fail("version: the version resource does not parse: %s" % broken)
        return
    wanted_text = ".".join(str(number) for number in expected)
    if key != "VS_VERSION_INFO" or len(fixed) < 52 or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        fail("version: no fixed file information in the version resource")
    else:
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)
        for label, high, low in (("FILEVERSION", file_ms, file_ls), ("PRODUCTVERSION", product_ms, product_ls)):
            numbers = (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)
            if numbers != expected + (0,):
                fail("version: %s is %s, want %s.0" % (label, ".".join(map(str, numbers)), wanted_text))
    strings = {}
    for block_key, _, tables in children:
        if block_key == "StringFileInfo":
            for _, _, entries in tables:
                for name, value, _ in entries:
                    strings[name] = value.decode("utf-16-le", "replace").split("\0")[0]
    wanted = {"FileVersion": wanted_text, "ProductVersion": wanted_text, "OriginalFilename": original_filename}
    for name, value in wanted.items():
        if strings.get(name) != value:
            fail("version: %s is %r, want %r" % (name, strings.get(name), value))
    for name in ("FileDescription", "ProductName"):
        if not strings.get(name):
            fail("version: %s is missing or empty" % name)
    show("version: FileVersion %s, ProductVersion %s" % (strings.get("FileVersion"), strings.get("ProductVersion")))


def checkReproducible(image, found, build_dirs, fail, show):
    stamp = headerTimeStamp(image)
    if stamp:
        fail("time stamp: the PE header's time stamp is set (0x%08x); link with --no-insert-timestamp" % stamp)
    stamps = [data for kind, name, language, data in found if kind == "time stamp"]
    if stamps:
        fail("time stamp: the resource directory's time stamp is set (0x%08x)" % stamps[0])
    for directory in build_dirs:
        directory = directory.rstrip("/")
        for form, encoded in (("UTF-8", directory.encode()), ("UTF-16", directory.encode("utf-16-le"))):
            if encoded in image:
                fail("build path: the binary holds %s (%s)" % (directory, form))
    show("reproducible: header time stamp 0x%08x, %d build path(s) looked for" % (stamp, len(build_dirs)))


def localName(tag):
    return tag.rsplit("}", 1)[-1]


def checkManifest(found, code_page, fail, show):
    manifests = [(name, data) for kind, name, language, data in found if kind == RT_MANIFEST]
    numbered = [data for name, data in manifests if name == 1]
    if not numbered:
        names = ", ".join(repr(name) for name, _ in manifests) or "none"
        fail("manifest: no manifest resource of type 24 with id 1 (found: %s)" % names)
        return
    try:
        root = ElementTree.fromstring(numbered[0])
    except ElementTree.ParseError as broken:
        fail("manifest: the embedded manifest is not well-formed XML: %s" % broken)
        return
    elements = list(root.iter())
    levels = [e.get("level") for e in elements if localName(e.tag) == "requestedExecutionLevel"]
    if levels != ["asInvoker"]:
        fail("manifest: requestedExecutionLevel is %s, want asInvoker" % (levels or "missing"))
    systems = [e.get("Id", "").lower() for e in elements if localName(e.tag) == "supportedOS"]
    if WINDOWS_10_AND_11 not in systems:
        fail("manifest: no supportedOS entry for Windows 10 and 11 (%s)" % WINDOWS_10_AND_11)
    long_paths = [(e.text or "").strip().lower() for e in elements if localName(e.tag) == "longPathAware"]
    if long_paths != ["true"]:
        fail("manifest: longPathAware is %s, want true" % (long_paths or "missing"))
    shown_page = ""
    if code_page:
        pages = [(e.text or "").strip().lower() for e in elements if localName(e.tag) == "activeCodePage"]
        if pages != [code_page]:
            fail("manifest: activeCodePage is %s, want %s" % (pages or "missing", code_page))
        shown_page = ", activeCodePage %s" % ("/".join(pages) or "missing")
    show("manifest: type 24 id 1, asInvoker, longPathAware %s%s"
         % ("true" if long_paths == ["true"] else "off", shown_page))


def imports(path, objdump):
    try:
        listing = subprocess.run([objdump, "-p", path], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as broken:
        raise SystemExit("release-check: could not run %s -p: %s" % (objdump, broken))
    return re.findall(r"^\s*DLL Name:\s*(\S+)\s*$", listing, re.M)


def sectionNames(image):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    count, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    first = pe + 24 + optional_size
    return [image[first + 40 * index : first + 40 * index + 8].rstrip(b"\0").decode("latin-1") for index in range(count)]


def checkRuntimeTraces(image, fail, show):
    found = [what for trace, what in RUNTIME_TRACES if trace in image]
    found += ["section %s" % name for name in sectionNames(image) if name in RUNTIME_SECTIONS]
    for what in found:
        fail("C++ runtime: the binary holds %s" % what)
    show("C++ runtime: %d trace(s) of it in the binary" % len(found))


def linkMap(path):
    """The archive members the link took, the symbols it defined, and every input section
    kept in the image as (section, size, input file)."""
    with open(path, encoding="utf-8", errors="replace") as text:
        lines = text.read().splitlines()
    members = []
    symbols = []
    kept = []
    part = None
    pending = None
    for line in lines:
        if line.startswith("Archive member included"):
            part = "members"
        elif line.startswith("Discarded input sections") or line.startswith("Memory Configuration"):
            part = None
        elif line.startswith("Linker script and memory map"):
            part = "memory"
        elif part == "members" and line and not line[0].isspace():
            members.append(line)
        elif part == "memory":
            named = re.match(r"^ (\S+)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*))?$", line)
            placed = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            symbol = re.match(r"^\s+0x[0-9a-f]+\s{2,}(\S.*)$", line)
            if named and not named.group(1).startswith(("*", "0x")):
                if named.group(2):
                    kept.append((named.group(1), int(named.group(3), 16), named.group(4)))
                    pending = None
                else:
                    pending = named.group(1)
            elif placed and pending:
                kept.append((pending, int(placed.group(2), 16), placed.group(3)))
                pending = None
            elif symbol and not re.match(r"^0x", symbol.group(1)):
                symbols.append(symbol.group(1).strip())
                pending = None
            else:
                pending = None
    return members, symbols, kept


def archiveOf(member):
    """libstdc++.a for /usr/lib/.../libstdc++.a(string-inst.o), None for an object file."""
    found = re.match(r"^(.*?)\(([^()]*)\)$", member)
    return (found.group(1).rsplit("/", 1)[-1], found.group(2)) if found else (None, member)


def ownCode(source):
    """Whether an input file is the project's: its objects and its libraries, not the
    compiler's or the system's (those come from the toolchain's own folders)."""
    return not source.startswith("/") and not source.startswith("libntdll_runtime.a(")


def checkLinkMap(path, fail, show):
    members, symbols, kept = linkMap(path)
    for member in members:
        archive, name = archiveOf(member)
        if archive in RUNTIME_ARCHIVES:
            fail("C++ runtime: the link took %s from %s" % (name, archive))
    runtime = sorted({name for name in symbols if RUNTIME_SYMBOL.match(name)})
    if runtime:
        fail("C++ runtime: the link defines %d of its symbols: %s%s" % (
            len(runtime), ", ".join(runtime[:5]), ", ..." if len(runtime) > 5 else ""))
    for section in sorted({section for section, _, _ in kept if section in RUNTIME_SECTIONS}):
        fail("C++ runtime: the link keeps %s" % section)
    code = [(section, size, source) for section, size, source in kept if section.startswith(".text")]
    own = sum(size for section, size, source in code if ownCode(source) and not libraryTemplate(section))
    library = sum(size for section, size, source in code if ownCode(source) and libraryTemplate(section))
    other = sum(size for section, size, source in code if not ownCode(source))
    show("link: %d archive member(s) of the C++ runtime, %d symbol(s) of it" % (
        sum(1 for member in members if archiveOf(member)[0] in RUNTIME_ARCHIVES), len(runtime)))
    show("code: %s bytes: the project's own functions %s, the standard library's templates "
         "compiled in them %s, the compiler's helpers and import thunks %s" % (
             format(own + library + other, ","), format(own, ","), format(library, ","), format(other, ",")))


def libraryTemplate(section):
    """Whether a function section holds a member of the standard library's templates
    (std:: or __gnu_cxx::, by its mangled name)."""
    name = section.split("$", 1)[-1]
    return re.match(r"^_ZN?K?(St|Sa|Sb|Ss|9__gnu_cxx)", name) is not None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("exe")
    parser.add_argument("--build-info", required=True)
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    parser.add_argument("--figures", help="also write every line to this file")
    parser.add_argument("--build-dir", action="append", default=[], help="a path that must not be in the binary")
    parser.add_argument("--link-map", help="the linker's map of the binary (ld -Map)")
    parser.add_argument("--unsigned-sha256", help="for a signed binary: the hash it must have unsigned")
    parser.add_argument("--program", choices=sorted(PROGRAMS), default="trampoline",
                        help="which released program EXE is")
    arguments = parser.parse_args()
    program = PROGRAMS[arguments.program]

    failures = []
    lines = []

    def show(line):
        lines.append("release-check: " + line)
        print(lines[-1])

    def fail(line):
        failures.append(line)
        show("FAIL " + line)

    expected = buildIdentifier(arguments.build_info)
    with open(arguments.exe, "rb") as exe:
        image = exe.read()
    show("%s" % arguments.exe)
    show("sha256: %s" % hashlib.sha256(image).hexdigest())
    try:
        image, signature = withoutSignature(image)
    except (notPortableExecutable, struct.error, KeyError) as broken:
        fail("signature: the binary cannot be stripped of its signature: %s" % broken)
        signature = 0
    if signature:
        unsigned = hashlib.sha256(image).hexdigest()
        show("signature: %s bytes of Authenticode signature; unsigned, sha256 %s and %s bytes" % (
            format(signature, ","), unsigned, format(len(image), ",")))
        if arguments.unsigned_sha256 and unsigned != arguments.unsigned_sha256.lower():
            fail("signature: stripped of its signature the binary is not the release build (sha256 %s, want %s)"
                 % (unsigned, arguments.unsigned_sha256.lower()))
    elif arguments.unsigned_sha256:
        fail("signature: the binary is not signed")

    size = len(image)
    budget = program["budget"]
    if budget is not None and size > budget:
        fail("size: %s bytes, above the budget of %s" % (format(size, ","), format(budget, ",")))
    show("size: %s bytes (%s)" % (format(size, ","), "budget %s" % format(budget, ",") if budget else "no budget"))

    dlls = imports(arguments.exe, arguments.objdump)
    allowed = program["dlls"]
    foreign = [name for name in dlls if name.lower() not in allowed]
    if foreign:
        fail("imports: %s beyond %s" % (", ".join(foreign), " and ".join(
            name.removesuffix(".dll").upper().replace("NTDLL", "ntdll").replace("MSVCRT", "msvcrt")
            for name in sorted(allowed))))
    # A DLL named twice is a call that the program's own import library of it lacks.
    twice = sorted({name for name in dlls if [d.lower() for d in dlls].count(name.lower()) > 1})
    if twice:
        fail("imports: %s named more than once (a function missing from src/app/kernel32_imports.def)"
             % ", ".join(twice))
    show("imports: %s" % (" ".join(dlls) or "none"))

    try:
        checkRuntimeTraces(image, fail, show)
    except (notPortableExecutable, struct.error) as broken:
        fail("C++ runtime: the section table does not parse: %s" % broken)
    if arguments.link_map:
        checkLinkMap(arguments.link_map, fail, show)

    single = image.count(MARKER)
    wide = image.count(MARKER.decode("ascii").encode("utf-16-le"))
    if single != program["markers"] or wide != 0:
        fail("marker: stored %d times as single-byte text and %d times as UTF-16, want %s and never"
             % (single, wide, "once" if program["markers"] else "never"))
    show("marker: single-byte copies %d, UTF-16 copies %d" % (single, wide))

    try:
        found = resources(image)
    except (notPortableExecutable, struct.error, UnicodeDecodeError) as broken:
        fail("resources: the resource section does not parse: %s" % broken)
        found = []
    checkReproducible(image, found, arguments.build_dir, fail, show)
    found = [resource for resource in found if resource[0] != "time stamp"]
    checkVersion(found, expected, program["file"], fail, show)
    checkManifest(found, program["code_page"], fail, show)

    if failures:
        show("%d promise(s) broken in %s" % (len(failures), arguments.exe))
    else:
        show("all promises kept")
    if arguments.figures:
        with open(arguments.figures, "w", encoding="utf-8") as figures:
            figures.write("\n".join(lines) + "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
