#!/usr/bin/env bash
# Builds every artefact in two clones of the last commit, in different folders, at different
# times, in different time zones and under different umasks, with no SOURCE_DATE_EPOCH, and
# compares them byte for byte. Then the release program, the .deb, the exe and the zip built from
# the unpacked source tarball, where there is no git checkout, must be the same files again.
#   bash tests/check_reproducible.sh   (needs git and what the package workflows need)
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(score_report VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
artefacts=(
  build/release/score_report
  "build/package/score-report_${version}_amd64.deb"
  build/win32/score_report.exe
  "build/win32/score_report-${version}-win32.zip"
  "build/source/score_report-${version}.tar.gz"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH
# Both clones build this commit, whatever is committed meanwhile.
commit=$(git rev-parse HEAD)

build() { # folder, time zone, umask
  local tree=$1
  echo "== $tree: TZ=$2, umask $3"
  (
    umask "$3"
    export TZ=$2
    mkdir -p "$(dirname "$tree")"
    git clone -q . "$tree"
    cd "$tree"
    git checkout -q "$commit"
    for workflow in release package win32-package source-package; do
      cmake --workflow --preset "$workflow" >"$tree.$workflow.log" 2>&1 ||
        { tail -n 40 "$tree.$workflow.log" >&2; exit 1; }
      grep -E 'tests passed|tests failed' "$tree.$workflow.log" | sed "s/^/  $workflow: /" || true
    done
  )
}

first=$work/first/score_report
second=$work/second/somewhere/else/score_report
build "$first" UTC 022
sleep 2
build "$second" Asia/Shanghai 077

failures=0
for artefact in "${artefacts[@]}"; do
  if cmp "$first/$artefact" "$second/$artefact"; then
    echo "same: $(cd "$first" && sha256sum "$artefact")"
  else
    echo "FAIL: $artefact differs between the two builds" >&2
    failures=$((failures + 1))
  fi
done

echo "== the unpacked source tarball"
tar -xzf "$first/build/source/score_report-${version}.tar.gz" -C "$work"
unpacked=$work/score_report-$version
diff <(cd "$unpacked" && find . -type f | sed 's|^\./||' | sort) <(git -C "$first" ls-files | sort) ||
  { echo "FAIL: the tarball does not hold exactly the tracked files" >&2; failures=$((failures + 1)); }
# No git checkout there, as on a machine without git: the same time, so the same packages.
for workflow in release package win32-package; do
  (cd "$unpacked" && cmake --workflow --preset "$workflow" >"$work/unpacked.$workflow.log" 2>&1) ||
    { tail -n 40 "$work/unpacked.$workflow.log" >&2; exit 1; }
done
for artefact in "${artefacts[@]}"; do
  [[ $artefact == build/source/* ]] && continue
  if cmp "$unpacked/$artefact" "$first/$artefact"; then
    echo "same from the tarball: $artefact"
  else
    echo "FAIL: the tarball builds another $artefact" >&2
    failures=$((failures + 1))
  fi
done

if [ $failures -gt 0 ]; then
  echo "$failures reproducibility checks failed" >&2
  exit 1
fi
echo "reproducible: all checks passed"
