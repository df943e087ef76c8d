#!/usr/bin/env bash
# Site extraction benchmark (not a test). Packs a generated site of 5,000
# files in 50 folders (pages, styles, scripts deflated; pictures stored) with
# websaver-build --site, then prints the ratio, measured in this same run, of
# unpacking it the way the runtime does against `unzip` of the very same
# archive into a fresh folder (goal <= 1.0), also net of starting each
# program. Needs hyperfine (scripts/install-deps.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v hyperfine >/dev/null || { echo "bench/sites.sh needs hyperfine: run scripts/install-deps.sh" >&2; exit 1; }
scripts/build.sh >/dev/null
bin=$PWD/build/bin
scratch=$(mktemp -d "${TMPDIR:-/tmp}/websaver-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# A deck-like site: text of a few hundred bytes to 20 KB, and noise for the
# pictures, in nested folders.
python3 - <<'PY'
import os, random
random.seed(7)
words = "slide deck reveal theme highlight plugin notes markdown speaker overview".split()
for i in range(5000):
    folder = f"site/dist/part{i % 50:02d}/sub{i % 7}"
    os.makedirs(folder, exist_ok=True)
    extension = [".html", ".css", ".js", ".svg", ".png"][i % 5]
    size = random.choice([300, 1200, 4000, 9000, 20000])
    with open(f"{folder}/file{i:04d}{extension}", "wb") as f:
        if extension == ".png":
            f.write(os.urandom(size))
        else:
            f.write(" ".join(random.choice(words) for _ in range(size // 6)).encode()[:size])
for name in ("site.ini", "empty.ini"):
    with open(name, "w") as f:
        f.write("[Set]\r\nWebInterval=4\r\n")
PY
# A one-file site: the cost of starting each program, without the bulk.
mkdir -p tiny && echo tiny > tiny/t.txt
"$bin/websaver-build" --runtime "$bin/websaver" --site site site.ini built-site.scr
"$bin/websaver-build" --runtime "$bin/websaver" --site tiny empty.ini built-empty.scr
# Installed with cp, as users get savers (see bench/extract.sh).
cp built-site.scr site.scr && cp built-empty.scr empty.scr && rm built-*.scr

# The reference unpacks exactly the bytes the saver carries.
python3 - <<'PY'
import io, zipfile
for saver, site in (("site.scr", "site"), ("empty.scr", "tiny")):
    data = open(saver, "rb").read()
    tail = data[-150000:]
    marker = b"#2vex" + b"el#"
    name, archive = tail[tail.index(marker) + 8:].split(b"**", 1)
    text = zipfile.ZipFile(io.BytesIO(archive)).read(name.decode()).decode()
    index = dict(line.split("=", 1) for line in text.splitlines() if "_1=" in line or "_2=" in line)
    open(f"{site}.zip", "wb").write(data[int(index[f"{site}_1"]):int(index[f"{site}_2"])])
PY
files=$(unzip -Z1 site.zip | wc -l)
mb=$(du -m site.zip | cut -f1)
cat ./*.scr ./*.zip >/dev/null

hyperfine -N -w 2 -r 15 --prepare "sh -c 'rm -rf w u && mkdir -p w u'" --export-json sites.json \
  "$bin/websaver-bench-extract site.scr w/" \
  "unzip -o -q site.zip -d u" \
  "$bin/websaver-bench-extract empty.scr w/" \
  "unzip -o -q tiny.zip -d u" >/dev/null

echo "unpacking a site of $files files ($mb MB packed):"
python3 - sites.json <<'PY'
import json, sys
means = [r["mean"] for r in json.load(open(sys.argv[1]))["results"]]
ours, ref = means[0], means[1]
print(f"  vs unzip -o: websaver {ours:.3f} s, reference {ref:.3f} s, ratio {ours / ref:.3f} (goal <= 1.0)")
net = (ours - means[2]) / (ref - means[3])
print(f"  net of starting each program ({means[2]:.3f} s, {means[3]:.3f} s): ratio {net:.3f}")
PY
