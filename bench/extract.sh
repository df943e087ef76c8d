#!/usr/bin/env bash
# Extraction and start-up benchmark (not a test). Builds savers with about
# 100 MB of zipped items, 100 MB of plain items, and 1 MB and 500 MB
# payloads, then prints ratios measured in this same run:
#   - extracting every zipped item vs `unzip -o` of the same archives,
#   - extracting every plain item vs `cp` of the same bytes (goal <= 1.0),
#   - start-up through LoadSaver (`saver /a 1`) with a 500 MB payload vs a
#     1 MB payload (goal <= 1.05).
# Needs hyperfine (scripts/install-deps.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v hyperfine >/dev/null || { echo "bench/extract.sh needs hyperfine: run scripts/install-deps.sh" >&2; exit 1; }
scripts/build.sh >/dev/null
bin=$PWD/build/bin
scratch=$(mktemp -d "${TMPDIR:-/tmp}/websaver-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir -p content zips plain runtime && chmod 700 runtime

# Content: ten 10 MB pages of base64 text (they deflate to about 3/4) and
# ten 10 MB "mp3" files of random bytes, which the builder stores plain.
python3 - <<'PY'
import base64, os
for i in range(10):
    with open(f"content/z{i}.htm", "wb") as f:
        f.write(base64.b64encode(os.urandom(10 * 1024 * 1024 * 3 // 4)))
    with open(f"content/p{i}.mp3", "wb") as f:
        f.write(os.urandom(10 * 1024 * 1024))
with open("content/small.mp3", "wb") as f:
    f.write(os.urandom(1024 * 1024))
for i in range(5):
    with open(f"content/big{i}.mp3", "wb") as f:
        f.write(os.urandom(100 * 1024 * 1024))
def settings(name, section, files):
    with open(f"content/{name}", "w") as f:
        f.write(f"[Set]\r\nWebInterval=4\r\n[{section}]\r\n" + "".join(f"{n}=1\r\n" for n in files))
settings("zipped.ini", "Web", [f"z{i}.htm" for i in range(10)])
settings("plain.ini", "Music", [f"p{i}.mp3" for i in range(10)])
settings("small.ini", "Music", ["small.mp3"])
settings("big.ini", "Music", [f"big{i}.mp3" for i in range(5)])
settings("empty.ini", "Web", [])
PY
# Each saver is installed with cp, as users get them: on ext4 the builder's
# freshly written output reads measurably slower from the page cache than a
# copied file, which would bias the ratios against the reader.
for saver in zipped plain small big empty; do
  "$bin/websaver-build" --runtime "$bin/websaver" "content/$saver.ini" "built-$saver.scr"
  cp "built-$saver.scr" "$saver.scr" && rm "built-$saver.scr"
done

# The baselines work on exactly the bytes the savers carry.
python3 - <<'PY'
import io, zipfile
data = open("zipped.scr", "rb").read()
marker = b"#2vex" + b"el#"
tail = data[-150000:]
name, archive = tail[tail.index(marker) + 8:].split(b"**", 1)
text = zipfile.ZipFile(io.BytesIO(archive)).read(name.decode()).decode()
offsets = dict(line.split("=", 1) for line in text.splitlines() if "_1=" in line or "_2=" in line)
for i in range(10):
    first, last = int(offsets[f"z{i}.htm_1"]), int(offsets[f"z{i}.htm_2"])
    open(f"zips/z{i}.zip", "wb").write(data[first:last])
PY
cp content/p*.mp3 plain/
# One tiny file for each tool: the cost of starting it, without the bulk.
mkdir -p tiny && echo tiny > tiny/t.txt && (cd tiny && zip -q t.zip t.txt)
# Both sides read from the page cache, not the disk.
cat ./*.scr zips/* plain/* tiny/* >/dev/null
zipped_mb=$(du -cm zips | tail -1 | cut -f1)
plain_mb=$(du -cm plain | tail -1 | cut -f1)

# Prints the ratio of the first command's mean to the second's; with four
# results, also the ratio net of each program's start (results 3 and 4).
report() { # label json goal
  python3 - "$@" <<'PY'
import json, sys
label, path, goal = sys.argv[1], sys.argv[2], float(sys.argv[3])
means = [r["mean"] for r in json.load(open(path))["results"]]
ours, ref = means[0], means[1]
print(f"{label}: websaver {ours:.3f} s, reference {ref:.3f} s, ratio {ours / ref:.3f} (goal <= {goal})")
if len(means) == 4:
    net = (ours - means[2]) / (ref - means[3])
    print(f"{label}, net of starting each program ({means[2]:.3f} s, {means[3]:.3f} s): ratio {net:.3f}")
PY
}

reset="sh -c 'rm -rf w u c && mkdir -p w u c'"
hyperfine -N -w 1 -r 5 --prepare "$reset" --export-json zipped.json \
  "$bin/websaver-bench-extract zipped.scr w/" \
  "sh -c 'for z in zips/*.zip; do unzip -o -q \$z -d u; done'" \
  "$bin/websaver-bench-extract empty.scr w/" \
  "sh -c 'for z in tiny/t.zip; do unzip -o -q \$z -d u; done'" >/dev/null
hyperfine -N -w 3 -r 20 --prepare "$reset" --export-json plain.json \
  "$bin/websaver-bench-extract plain.scr w/" \
  "sh -c 'cp plain/* c/'" \
  "$bin/websaver-bench-extract empty.scr w/" \
  "sh -c 'cp tiny/t.txt c/'" >/dev/null
export XDG_RUNTIME_DIR=$scratch/runtime TMPDIR=$scratch
hyperfine -N -w 2 -r 20 --export-json start.json "./big.scr /a 1" "./small.scr /a 1" >/dev/null

echo "extraction of ${zipped_mb} MB of zipped items:"
report "  vs unzip -o" zipped.json 1.0
echo "extraction of ${plain_mb} MB of plain items:"
report "  vs cp" plain.json 1.0
echo "start-up through LoadSaver, 500 MB payload vs 1 MB payload:"
report "  ratio" start.json 1.05
