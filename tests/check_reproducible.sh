#!/usr/bin/env bash
# Builds every artefact in two clones of the last commit, in different folders at different
# depths, the second on tmpfs where /dev/shm is one, at different times, in different time zones
# and under different umasks, as root the second as another user (nobody, with a TMPDIR of its
# own), with no SOURCE_DATE_EPOCH, and compares them byte for byte: a RelWithDebInfo build among
# them, whose debugging information must name neither folder. The zip is packed once more
# at a fake time in a zone far from UTC (with faketime, where it is installed). Then the release program, the .deb, the exe and the zip built from
# the unpacked source tarball, where there is no git checkout, must be the same files again.
#   bash tests/check_reproducible.sh   (needs git and what the package workflows need)
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(score_report VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
artefacts=(
  build/release/score_report
  build/relwithdebinfo/score_report
  "build/package/score-report_${version}_amd64.deb"
  build/win32/score_report.exe
  "build/win32/score_report-${version}-win32.zip"
  "build/source/score_report-${version}.tar.gz"
)
work=$(mktemp -d)
# Another file system for the second build: tmpfs reports folder sizes and lists folders in an
# order of its own.
other_fs=$work
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  other_fs=$(mktemp -d -p /dev/shm)
fi
trap 'rm -rf "$work" "$other_fs"' EXIT
# Another user builds below them too.
chmod 755 "$work" "$other_fs"
unset SOURCE_DATE_EPOCH
# Both clones build this commit, whatever is committed meanwhile.
commit=$(git rev-parse HEAD)

# Runs a command as USER, with HOME as its home, or as ourselves when USER is empty.
run_as() { # user, home, command...
  local user=$1 home=$2
  shift 2
  if [ -z "$user" ]; then
    "$@"
  else
    setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups \
      env HOME="$home" TMPDIR="$home/tmp" "$@"
  fi
}

# The presets' tests print what a failing test said.
export CTEST_OUTPUT_ON_FAILURE=1
# What a failed build or test said: from the first failure on, or the end of the log.
failed() { # log
  local first='\*\*\*(Failed|Timeout|Exception)|error:|CMake Error'
  if grep -qE "$first" "$1"; then
    sed -n -E "/$first/,\$p" "$1" | head -n 300 >&2
  else
    tail -n 60 "$1" >&2
  fi
}

# A RelWithDebInfo build of the program, with its debugging information.
relwithdebinfo=(sh -c 'cmake -S . -B build/relwithdebinfo -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF && cmake --build build/relwithdebinfo --target score_report')

build() { # folder, time zone, umask, [user]
  local tree=$1
  echo "== $tree: TZ=$2, umask $3${4:+, as $4}"
  mkdir -p "$(dirname "$tree")"
  (umask "$3" && git clone -q . "$tree" && git -C "$tree" checkout -q "$commit")
  if [ -n "${4:-}" ]; then
    mkdir -p "$tree.home/tmp"
    chown -R "$4:" "$tree" "$tree.home"
  fi
  (
    umask "$3"
    export TZ=$2
    cd "$tree"
    for workflow in release package win32-package source-package; do
      run_as "${4:-}" "$tree.home" cmake --workflow --preset "$workflow" >"$tree.$workflow.log" 2>&1 ||
        { failed "$tree.$workflow.log"; exit 1; }
      grep -E 'tests passed|tests failed' "$tree.$workflow.log" | sed "s/^/  $workflow: /" || true
    done
    run_as "${4:-}" "$tree.home" "${relwithdebinfo[@]}" >"$tree.relwithdebinfo.log" 2>&1 ||
      { failed "$tree.relwithdebinfo.log"; exit 1; }
  )
}

first=$work/first/score_report
second=$other_fs/second/somewhere/else/score_report
build "$first" UTC 022
sleep 2
other_user=""
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1 && command -v setpriv >/dev/null; then
  other_user=nobody
else
  echo "== the second build is this user's too: building as another needs root and setpriv"
fi
build "$second" Asia/Shanghai 077 $other_user

failures=0
# Whether artefact ARTEFACT is the same in the trees FIRST and OTHER; WHAT names the other one.
same() { # what, artefact, first, other
  if cmp "$3/$2" "$4/$2"; then
    echo "same $1: $(cd "$3" && sha256sum "$2")"
  else
    echo "FAIL: $2 differs $1" >&2
    failures=$((failures + 1))
  fi
}
for artefact in "${artefacts[@]}"; do
  same "in the two builds" "$artefact" "$first" "$second"
done

zip="build/win32/score_report-${version}-win32.zip"
if command -v faketime >/dev/null; then
  echo "== the zip packed again at a fake time, 14 hours ahead of UTC"
  (cd "$second/build/win32" && export TZ=Pacific/Kiritimati &&
    run_as "$other_user" "$second.home" faketime '2031-07-01 23:30:00' cpack -G ZIP \
      >"$work/faketime.log" 2>&1) ||
    { tail -n 20 "$work/faketime.log" >&2; exit 1; }
  same "packed at a fake time" "$zip" "$first" "$second"
else
  echo "== no faketime (apt-get install faketime): the zip is not packed at a fake time"
fi

echo "== the unpacked source tarball"
tar -xzf "$first/build/source/score_report-${version}.tar.gz" -C "$work"
unpacked=$work/score_report-$version
diff <(cd "$unpacked" && find . -type f | sed 's|^\./||' | sort) <(git -C "$first" ls-files | sort) ||
  { echo "FAIL: the tarball does not hold exactly the tracked files" >&2; failures=$((failures + 1)); }
# No git checkout there, as on a machine without git: the same time, so the same packages.
for workflow in release package win32-package; do
  (cd "$unpacked" && cmake --workflow --preset "$workflow" >"$work/unpacked.$workflow.log" 2>&1) ||
    { failed "$work/unpacked.$workflow.log"; exit 1; }
done
(cd "$unpacked" && "${relwithdebinfo[@]}" >"$work/unpacked.relwithdebinfo.log" 2>&1) ||
  { failed "$work/unpacked.relwithdebinfo.log"; exit 1; }
for artefact in "${artefacts[@]}"; do
  [[ $artefact == build/source/* ]] || same "from the tarball" "$artefact" "$first" "$unpacked"
done

if [ $failures -gt 0 ]; then
  echo "$failures reproducibility checks failed" >&2
  exit 1
fi
echo "reproducible: all checks passed"
