#!/usr/bin/env python3
"""The licences of what the Windows zip ships, for scripts/windows.sh.

    windows_licenses.py record SOURCE BUILD OUT.json
        After a Qt module is built: which third-party parts (the entries of the source tree's
        qt_attribution.json files) went into each DLL the build made. A part counts when a file
        it names was compiled into the DLL or included by one of the DLL's sources, as the
        compiler's dependency records (ninja -t deps) and the link lines (build.ninja) say.

    windows_licenses.py gather STAGE ORIGINS CACHE ROOT
        Before the zip is made: writes STAGE/licenses/, each component's licence and notice texts
        and the Chinese 说明.txt that names them, for every program, DLL and translation in STAGE.
        ORIGINS lists where each DLL was copied from. A file of no known component stops it.

Only the standard library is used.
"""

import json
import os
import re
import subprocess
import sys
from pathlib import Path

# --- record ---------------------------------------------------------------------------------

# Folders of a Qt source tree whose attribution files describe nothing that is compiled into a
# library: its tests, examples, utilities and CI scripts.
SKIPPED_FOLDERS = ("tests", "examples", "util", "coin", "doc")


def attribution_entries(source):
    """Every entry of the tree's qt_attribution.json files, with the files it covers."""
    entries = []
    for json_path in sorted(Path(source).rglob("qt_attribution.json")):
        rel = json_path.relative_to(source)
        if rel.parts[0] in SKIPPED_FOLDERS:
            continue
        # Qt's files hold line breaks inside strings, which strict JSON refuses.
        data = json.loads(json_path.read_text(encoding="utf-8"), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            folder = json_path.parent
            path = Path(os.path.normpath(folder / entry.get("Path", ".")))
            files = entry.get("Files", "").split()
            # A third-party folder counts when any of its files is read (its headers bring its
            # code along); a folder of Qt's own, which every library's headers come from, only
            # when one of its sources is compiled.
            third_party = "3rdparty" in path.parts
            covered, prefixes, compiled = [], [], []
            if files:
                covered = [str(path / f) for f in files]
            elif not path.is_dir():
                covered = [str(path)]
            elif third_party:
                prefixes = [str(path) + os.sep]
            else:
                compiled = [str(path) + os.sep]
            text = ""
            for name in entry.get("LicenseFile", "").split():
                licence = (folder / name).resolve()
                if licence.is_file():
                    text += licence.read_text(encoding="utf-8", errors="replace").strip() + "\n\n"
            entries.append({
                "Id": entry["Id"],
                "Name": entry.get("Name", entry["Id"]),
                "Version": entry.get("Version", ""),
                "QtUsage": entry.get("QtUsage", ""),
                "Homepage": entry.get("Homepage", ""),
                "License": entry.get("License", ""),
                "LicenseId": entry.get("LicenseId", ""),
                "Copyright": entry.get("Copyright", "").strip(),
                "LicenseText": text.strip(),
                "covered": covered,
                "prefixes": prefixes,
                "compiled": compiled,
                "attribution": str(rel),
            })
    return entries


def ninja_statements(build):
    """The build statements of build.ninja: output -> (rule, inputs)."""
    text = Path(build, "build.ninja").read_text(encoding="utf-8", errors="replace")
    text = text.replace("$\n", "")
    statements = {}
    for line in text.splitlines():
        if not line.startswith("build "):
            continue
        # Escaped spaces and colons stay inside their path.
        line = line[len("build "):].replace("$ ", "\0s").replace("$:", "\0c")
        outputs, _, rest = line.partition(": ")
        words = rest.split()
        if not words:
            continue
        rule, inputs = words[0], []
        for word in words[1:]:
            if word == "||":
                break  # order-only inputs are not linked
            if word != "|":
                inputs.append(word.replace("\0s", " ").replace("\0c", ":").replace("$$", "$"))
        for out in outputs.split():
            if out != "|":
                statements[out.replace("\0s", " ").replace("\0c", ":")] = (rule, inputs)
    return statements


def objects_of(target, statements, seen=None):
    """The object files linked into `target`, through the static libraries it links."""
    seen = set() if seen is None else seen
    objects = set()
    for item in statements.get(target, ("", []))[1]:
        if item.endswith((".obj", ".o")):
            objects.add(item)
        elif item.endswith(".a") and item not in seen:
            rule = statements.get(item, ("", []))[0]
            # A static library built here; an import library belongs to its own DLL.
            if "STATIC_LIBRARY" in rule:
                seen.add(item)
                objects |= objects_of(item, statements, seen)
    return objects


def dependencies(build):
    """object file -> (its source, the files its compilation read), as ninja recorded them."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                         text=True, errors="replace").stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            current = line.split(": #deps")[0]
            deps[current] = (None, set())
        elif current is not None:
            path = os.path.normpath(os.path.join(build, line.strip()))
            source, read = deps[current]
            # The compiler names the source first.
            deps[current] = (source or path, read | {path})
    return deps


def record(source, build, out):
    source, build = os.path.abspath(source), os.path.abspath(build)
    entries = attribution_entries(source)
    statements = ninja_statements(build)
    deps = dependencies(build)
    dlls = {}
    for target, (rule, _) in statements.items():
        if not target.endswith(".dll") or "LINKER" not in rule:
            continue
        read, sources = set(), set()
        for obj in objects_of(target, statements):
            source, files = deps.get(obj, (None, set()))
            read |= files
            sources.add(source)
        used = []
        for e in entries:
            if (any(f in read for f in e["covered"]) or
                    any(r.startswith(p) for p in e["prefixes"] for r in read) or
                    any(c.startswith(p) for p in e["compiled"] for c in sources if c)):
                used.append(e["Id"])
        dlls[os.path.basename(target)] = sorted(set(used))
    by_id = {}
    for e in entries:
        e = {k: v for k, v in e.items() if k not in ("covered", "prefixes", "compiled")}
        by_id.setdefault(e["Id"], e)
    Path(out).parent.mkdir(parents=True, exist_ok=True)
    Path(out).write_text(json.dumps({"dlls": dlls, "entries": by_id}, ensure_ascii=False,
                                    indent=1), encoding="utf-8")
    print(f"{out}: {len(dlls)} DLLs, "
          f"{len({i for ids in dlls.values() for i in ids})} third-party parts")


# --- gather ---------------------------------------------------------------------------------

def crlf(text):
    """Text as Windows' Notepad shows it: CRLF line ends, UTF-8 with a byte-order mark."""
    return "\ufeff" + text.replace("\r\n", "\n").replace("\n", "\r\n")


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(crlf(text).encode("utf-8"))


def and_list(items):
    """「甲」, 「甲和乙」, 「甲、乙和丙」."""
    return "、".join(items[:-1]) + "和" + items[-1] if len(items) > 1 else "".join(items)


def source_version(cache, package):
    marker = Path(cache, "src", package, ".unpacked")
    return marker.read_text().strip() if marker.is_file() else "?"


def debian_package_of(path):
    """The Debian package a file of this machine belongs to: (package, version, source
    package, source version)."""
    real = os.path.realpath(path)
    for candidate in (path, real):
        found = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if found.returncode == 0:
            package = found.stdout.split(":")[0].strip()
            fields = subprocess.run(
                ["dpkg-query", "-W", "-f=${Version}\t${source:Package}\t${source:Version}",
                 package], capture_output=True, text=True).stdout.strip().split("\t")
            return (package, *fields)
    raise SystemExit(f"no Debian package holds {path}")


def common_licences(text):
    """The texts of /usr/share/common-licenses that a Debian copyright file refers to."""
    names = sorted(set(re.findall(r"/usr/share/common-licenses/([A-Za-z0-9.+_-]+[A-Za-z0-9+])",
                                  text)))
    return {n: Path("/usr/share/common-licenses", n).read_text(encoding="utf-8")
            for n in names if Path("/usr/share/common-licenses", n).is_file()}


class Licences:
    def __init__(self, stage, origins, cache, root):
        self.stage, self.cache, self.root = Path(stage), Path(cache), Path(root)
        self.out = self.stage / "licenses"
        self.origins = {}
        for line in Path(origins).read_text(encoding="utf-8").splitlines():
            name, _, path = line.partition("\t")
            self.origins[name.lower()] = path
        self.records = {}
        for rec in sorted(Path(cache, "licenses").glob("*.json")):
            self.records[rec.stem] = json.loads(rec.read_text(encoding="utf-8"))
        self.sections = []  # (heading, files shipped, lines) for 说明.txt

    def src(self, package):
        return self.cache / "src" / package / "tree"

    def copy(self, source, dest):
        text = Path(source).read_text(encoding="utf-8", errors="replace")
        write(self.out / dest, text)
        return dest

    def debian_copyright(self, folder, package, copyright_file):
        """A Debian copyright file and the common licence texts it refers to."""
        text = Path(copyright_file).read_text(encoding="utf-8", errors="replace")
        names = [self.copy(copyright_file, f"{folder}/{package}.copyright.txt")]
        for name, licence in common_licences(text).items():
            dest = f"{folder}/{name}.txt"
            write(self.out / dest, licence)
            names.append(dest)
        return names

    def shipped(self):
        files = sorted(p.relative_to(self.stage).as_posix() for p in self.stage.rglob("*")
                       if p.is_file() and not p.relative_to(self.stage).as_posix().startswith(
                           ("licenses/", "help/")))
        return files

    def gather(self):
        if self.out.exists():
            raise SystemExit(f"{self.out} is already there")
        files = self.shipped()
        groups = {"lanzhou": [], "qt": {}, "qm": [], "icu": [], "pcre2": [], "sqlite3": [],
                  "zlib": [], "minizip": [], "libxlsxwriter": [], "runtime": {}}
        unknown = []
        for f in files:
            name = os.path.basename(f).lower()
            qt = next((m for m, r in self.records.items()
                       if name in {d.lower() for d in r["dlls"]}), None)
            if name == "lanzhou.exe":
                groups["lanzhou"].append(f)
            elif qt:
                groups["qt"].setdefault(qt, []).append(f)
            elif name.endswith(".qm"):
                groups["qm"].append(f)
            elif name == "qt.conf":
                pass  # the program's own settings for Qt's lookups
            elif re.fullmatch(r"icu(dt|in|io|uc)\d+\.dll", name):
                groups["icu"].append(f)
            elif name.startswith("libpcre2-"):
                groups["pcre2"].append(f)
            elif name.startswith("libsqlite3"):
                groups["sqlite3"].append(f)
            elif name in ("libzlib.dll", "zlib1.dll"):
                groups["zlib"].append(f)
            elif name.startswith("libminizip"):
                groups["minizip"].append(f)
            elif name.startswith("libxlsxwriter"):
                groups["libxlsxwriter"].append(f)
            elif name in self.origins and not self.origins[name].startswith(str(self.cache)):
                groups["runtime"].setdefault(debian_package_of(self.origins[name]),
                                             []).append(f)
            else:
                unknown.append(f)
        if unknown:
            raise SystemExit("no licence is known for: " + " ".join(unknown))

        self.lanzhou(groups["lanzhou"])
        if groups["qt"] or groups["qm"]:
            self.qt(groups["qt"], groups["qm"])
        plain = [
            ("icu", "ICU", "icu", ["LICENSE"], "Unicode 许可证（Unicode-DFS-2016）及 LICENSE 中列出的其他许可证"),
            ("pcre2", "PCRE2", "pcre2", ["LICENCE"], "BSD 三条款许可证（含 PCRE2 例外）"),
            ("sqlite3", "SQLite", "sqlite3", ["LICENSE.md"], "公有领域（Public Domain）"),
            ("zlib", "zlib", "zlib", ["LICENSE", "README"], "zlib 许可证"),
            # Its licence and authors are in Debian's copyright file (the tarball has no
            # licence file of its own).
            ("minizip", "minizip", "minizip", [], "zlib 许可证"),
            ("libxlsxwriter", "libxlsxwriter", "libxlsxwriter", ["License.txt"],
             "BSD 两条款许可证（FreeBSD 许可证）；其中编译进去的 tmpfileplus 按 Mozilla 公共许可证 2.0"
             "（MPL-2.0），FreeBSD 的 queue.h 和 tree.h 按 BSD 许可证"),
        ]
        for key, title, package, licence_files, licence in plain:
            if groups[key]:
                self.library(title, package, licence_files, licence, groups[key])
        for package, shipped in sorted(groups["runtime"].items()):
            self.runtime(package, shipped)
        self.explain()

    def lanzhou(self, shipped):
        folder = "lanzhou"
        names = [self.copy(self.root / "packaging/copyright", f"{folder}/copyright.txt")]
        apache = Path("/usr/share/common-licenses/Apache-2.0")
        write(self.out / f"{folder}/Apache-2.0.txt", apache.read_text(encoding="utf-8"))
        names.append(f"{folder}/Apache-2.0.txt")
        self.sections.append(("澜舟（本程序）", shipped, [
            "版权所有，保留一切权利。",
            "程序中的拼音表由 rime-pinyin-simp 的词典（Apache License 2.0）和 Unicode 的 Unihan 数据库"
            "（Unicode 许可证）生成，农历表是程序自己的天文计算，铃声和图片是为本程序制作的；"
            "详见 copyright.txt。",
        ], names))

    def qt(self, modules, translations):
        folder = "Qt"
        base = self.src("qt6-base")
        names = []
        for licence in ("LGPL-3.0-only", "GPL-3.0-only", "GPL-2.0-only", "Qt-GPL-exception-1.0"):
            names.append(self.copy(base / "LICENSES" / f"{licence}.txt", f"{folder}/{licence}.txt"))
        packages = {"qtbase": "qt6-base", "qtmultimedia": "qt6-multimedia",
                    "qtshadertools": "qt6-shadertools"}
        sources = []
        for module in sorted(modules):
            package = packages.get(module, module)
            version = source_version(self.cache, package)
            sources.append(f"{package} {version}")
            names += self.debian_copyright(folder, package,
                                           self.src(package) / "debian" / "copyright")
        qm_package = None
        if translations:
            qm_package = debian_package_of(self.origins.get(
                os.path.basename(translations[0]).lower(), "/usr/share/qt6/translations/"
                + os.path.basename(translations[0])))
            names += self.debian_copyright(folder, qm_package[0],
                                           f"/usr/share/doc/{qm_package[0]}/copyright")
        script = self.root / "scripts" / "windows.sh"
        names.append(self.copy(script, f"{folder}/windows.sh.txt"))

        # The third-party parts compiled into the DLLs shipped, one file each.
        used = {}
        for module, shipped in modules.items():
            record = self.records[module]
            dlls = {d.lower(): ids for d, ids in record["dlls"].items()}
            for f in shipped:
                for part in dlls[os.path.basename(f).lower()]:
                    used.setdefault((module, part), []).append(os.path.basename(f))
        third = []
        for (module, part), dlls in sorted(used.items(), key=lambda kv: kv[0][1].lower()):
            e = self.records[module]["entries"][part]
            dest = f"{folder}/third-party/{part}.txt"
            lines = [f"{e['Name']}{' ' + e['Version'] if e['Version'] else ''}",
                     f"Used in: {', '.join(sorted(set(dlls)))} ({e['QtUsage']})",
                     f"Licence: {e['License']} ({e['LicenseId']})"]
            if e["Homepage"]:
                lines.append(f"Homepage: {e['Homepage']}")
            lines += ["", e["Copyright"], "", e["LicenseText"] or "(no licence text in the source)"]
            write(self.out / dest, "\n".join(lines) + "\n")
            third.append(f"  {e['Name']}{' ' + e['Version'] if e['Version'] else ''}："
                         f"{e['LicenseId'] or e['License']}（{', '.join(sorted(set(dlls)))}），"
                         f"见 {dest.replace('/', chr(92))}")
            names.append(dest)
        version = source_version(self.cache, "qt6-base").split("+")[0].split(":")[-1]
        shipped = [f for fs in modules.values() for f in fs] + translations
        lines = [
            f"Qt {version}，按 GNU 宽通用公共许可证第 3 版（LGPL-3.0-only）使用，全文见 "
            "LGPL-3.0-only.txt；LGPL 第 3 版以 GNU 通用公共许可证第 3 版为基础，其全文见 "
            "GPL-3.0-only.txt。Qt 的版权属于 The Qt Company Ltd. 及其他作者（见各 .copyright.txt）。",
            "对应的完整源代码：Debian 12 的源代码包 " + "、".join(sources) +
            "（在 Debian 12 上用 apt-get source 取得，也可从 https://snapshot.debian.org/ 按包名和版本下载），"
            "本程序所用的 DLL 就是用 windows.sh.txt 这个脚本（澜舟源代码中的 scripts/windows.sh）"
            "以 Debian 的 MinGW-w64 交叉编译器从这些源代码包编译的，编译选项见脚本中的 build_qtbase 和 qt_module。",
            "Qt 的各个 DLL 和插件是独立的文件，您可以用自己按上述源代码编译或修改后的、二进制兼容的 "
            f"Qt {version} 替换它们，澜舟会使用替换后的文件；允许为调试这类修改而对澜舟进行逆向工程。",
        ]
        if qm_package:
            lines.append(f"translations 文件夹中 Qt 的中文翻译取自 Debian 12 的 {qm_package[0]} "
                         f"{qm_package[1]}，许可证同 Qt。")
        if third:
            lines.append("Qt 内含的第三方软件（按各自的许可证使用，版权声明和许可证全文见 third-party 文件夹）：")
            lines += third
        self.sections.append((f"Qt {version}", shipped, lines, names))

    def library(self, title, package, licence_files, licence, shipped):
        folder = title
        src = self.src(package)
        names = []
        for name in licence_files:
            if (src / name).is_file():
                dest = name if name.lower().endswith(".txt") else f"{name}.txt"
                names.append(self.copy(src / name, f"{folder}/{dest}"))
        names += self.debian_copyright(folder, package, src / "debian" / "copyright")
        version = source_version(self.cache, package)
        self.sections.append((f"{title} {version.split(':')[-1].split('-')[0]}", shipped, [
            f"许可证：{licence}，见 {and_list([os.path.basename(n) for n in names])}。",
            f"源代码：Debian 12 的源代码包 {package} {version}（在 Debian 12 上用 apt-get source "
            f"{package} 取得，也可从 https://snapshot.debian.org/ 按包名和版本下载），由 windows.sh 编译"
            "（Debian 的补丁都已打上）。",
        ], names))

    # What the MinGW-w64 runtime's parts are, by their Debian source package.
    RUNTIMES = {
        "gcc-mingw-w64": ("GCC 的运行库（libgcc、libstdc++）",
                          "GPL 第 3 版加 GCC 运行库例外（GCC Runtime Library Exception 3.1），"
                          "例外允许随任何程序分发"),
        "mingw-w64": ("MinGW-w64 的 winpthreads 线程库", "MIT 式许可证"),
    }

    def runtime(self, package, shipped):
        name, version, source, source_version = package
        folder = "MinGW-w64"
        names = self.debian_copyright(folder, name, f"/usr/share/doc/{name}/copyright")
        what, licence = self.RUNTIMES.get(source, (f"Debian 的 {name}", "见其版权文件"))
        self.sections.append((f"{what}，来自 Debian 12 的 {name} {version}", shipped, [
            f"许可证：{licence}；详见 {name}.copyright.txt。",
            f"源代码：Debian 12 的源代码包 {source} {source_version}（apt-get source {source}）。",
        ], names))

    def explain(self):
        lines = [
            "澜舟 Windows 版随附的软件及其许可证",
            "",
            "这个文件夹收有澜舟和它随附的每个软件的版权声明与许可证全文。下面每一节列出一个软件、"
            "它在澜舟文件夹中的文件、它的许可证和源代码在哪里。",
            "",
        ]
        for heading, shipped, body, names in self.sections:
            lines.append(f"■ {heading}")
            lines.append("  文件：" + "、".join(f.replace("/", "\\") for f in sorted(shipped)))
            lines += ["  " + b for b in body]
            folder = names[0].split("/")[0]
            lines.append(f"  本文件夹中的 {folder}\\：" + "、".join(dict.fromkeys(
                n.split("/", 1)[1].replace("/", "\\") for n in names)))
            lines.append("")
        write(self.out / "说明.txt", "\n".join(lines))
        print(f"licenses/: {len(self.sections)} components, "
              f"{sum(1 for _ in self.out.rglob('*') if _.is_file())} files")


def main(argv):
    if len(argv) == 5 and argv[1] == "record":
        record(*argv[2:])
    elif len(argv) == 6 and argv[1] == "gather":
        Licences(*argv[2:]).gather()
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
