#!/bin/bash
# What binary deltas save on real releases: successive releases of real
# projects from the npm registry (their published files, not made up here)
# and a game-like pair of packs changed in a few places, each published as
# release A and then as B with `publish-release --deltas 1`. For the files B
# changed it prints the whole update files' bytes, our deltas' bytes, and
# zstd's own `--patch-from -19 --long` for the same files beside them, with
# the publisher's wall time. Not run by ctest.
#
#   tests/benchmarks/update/delta_sizes.sh [BUILD_DIR]
#   WORK_DIR (environment): where the releases and trees go (default /tmp);
#   the registry's packages are kept in WORK_DIR/delta-sizes-packages.
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build}
bin=$build/bin
[ -x "$bin/publish-release" ] || { echo "build publish-release first ($bin/publish-release)" >&2; exit 1; }
for tool in npm zstd python3; do command -v $tool >/dev/null || { echo "needs $tool" >&2; exit 1; }; done

work=${WORK_DIR:-/tmp}
packages=$work/delta-sizes-packages
mkdir -p "$packages"
D=$(mktemp -d "$work/deltasizes.XXXXXX")
trap 'rm -rf "$D"' EXIT INT TERM

# release DIR VERSION CONTENT_DIR: the sample's configuration with its
# version, the content below Data/.
release() {
  rm -rf "$1"
  mkdir -p "$1/Bin/LauncherCfg" "$1/Data"
  sed "s|<ClientVersion>.*</ClientVersion>|<ClientVersion>$2</ClientVersion>|" \
    "$root/sample/release/Bin/LauncherCfg/NewUpdateCfg.xml" >"$1/Bin/LauncherCfg/NewUpdateCfg.xml"
  cp "$root/sample/release/Bin/LauncherCfg/NewLauncherCfg.xml" "$1/Bin/LauncherCfg/"
  cp -R "$3/." "$1/Data/"
}

# measure NAME A_DIR B_DIR: publishes both and prints one line.
measure() {
  local name=$1 a=$2 b=$3 www=$D/www-$1
  release "$D/release" A "$a"
  "$bin/publish-release" "$D/release" "$www" >/dev/null
  release "$D/release" B "$b"
  local t0=$EPOCHREALTIME
  "$bin/publish-release" "$D/release" "$www" --deltas 1 >"$D/publish.txt"
  local t1=$EPOCHREALTIME
  python3 - "$www/xclient_unpack" "$a" "$b" "$name" "$t0" "$t1" <<'PY'
import os, re, subprocess, sys
tree, a, b, name, t0, t1 = sys.argv[1:]
cfg = os.path.join(tree, "bin", "launchercfg")
def entries(path):
    return dict(re.findall(r'FileName="([^"]+)" MD5="([^"]+)"', open(path, encoding="latin-1").read()))
old, new = entries(os.path.join(cfg, "clientfilelist_1.xml")), entries(os.path.join(cfg, "clientfilelist_2.xml"))
index = open(os.path.join(cfg, "deltaindex_2.xml")).read()
deltas = {m: int(s) for m, s in re.findall(r'MD5="([0-9a-f]+)" Size="\d+" Base="[0-9a-f]+" BaseSize="\d+" Name="[^"]+" DeltaSize="(\d+)"', index)}
changed = [n for n, m in new.items() if n in old and old[n] != m]
whole = ours = reference = 0
for n in changed:
    rel = n.replace("..\\data\\", "").replace("\\", "/")
    served = os.path.getsize(os.path.join(tree, "data", rel.lower() + ".gz"))
    whole += served
    ours += min(deltas.get(new[n], served), served)
    src = lambda d: os.path.join(d, *[p for p in rel.split("/")])
    fa, fb = None, None
    for d, which in ((a, "a"), (b, "b")):
        for dirpath, _, files in os.walk(d):
            for f in files:
                full = os.path.join(dirpath, f)
                if os.path.relpath(full, d).replace(os.sep, "/").lower() == rel.lower():
                    if which == "a": fa = full
                    else: fb = full
    out = subprocess.run(["zstd", "-q", "-19", "--long=27", "--patch-from=" + fa, fb, "-c"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
    reference += min(len(out), served)
print(f"{name:<34} {len(changed):>5} {whole/1024:>12.1f} {ours/1024:>10.1f} {reference/1024:>10.1f} "
      f"{ours/reference if reference else 0:>7.3f} {ours/whole if whole else 0:>8.3f} {float(t1)-float(t0):>9.1f}")
PY
}

# npm_pair PACKAGE A B: the two releases' published files, unpacked.
npm_pair() {
  for v in "$2" "$3"; do
    [ -f "$packages/$1-$v.tgz" ] || (cd "$packages" && npm pack --silent "$1@$v" >/dev/null)
    mkdir -p "$D/$1-$v" && tar -xzf "$packages/$1-$v.tgz" -C "$D/$1-$v"
  done
  measure "$1 $2 -> $3" "$D/$1-$2/package" "$D/$1-$3/package"
}

# A game-like pair: two packs of 24 MiB, B's with a few bytes changed every
# 512 KiB and a table grown in the middle.
synthetic() {
  python3 "$root/tests/benchmarks/support/game_like_pair.py" "$D/game-a" "$D/game-b"
  measure "game-like packs (2 x 24 MiB)" "$D/game-a" "$D/game-b"
}

printf '%-34s %5s %12s %10s %10s %7s %8s %9s\n' "pair" "files" "whole KiB" "ours KiB" "zstd KiB" "ours/z" "ours/wh" "publish s"
[ -n "${ONLY_SYNTHETIC:-}" ] || npm_pair typescript 5.3.2 5.3.3
[ -n "${ONLY_SYNTHETIC:-}" ] || npm_pair esbuild-wasm 0.19.11 0.19.12
synthetic
