#!/usr/bin/env bash
# Unpacks Debian packages of a foreign architecture into a folder, for a cross build that must not
# install them: their libc6 may lag the host's, which Multi-Arch: same would refuse. Needs root
# only to add the architecture to apt the first time.
#   tools/debian-sysroot.sh ARCH DIR PACKAGE...     e.g. s390x build/s390x-sysroot libgtest-dev
set -euo pipefail
arch=$1 dir=$2
shift 2
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  dpkg --add-architecture "$arch"
  apt-get update -q
fi
debs=$(mktemp -d)
trap 'rm -rf "$debs"' EXIT
chmod 777 "$debs"
(cd "$debs" && apt-get download -q "${@/%/:$arch}")
mkdir -p "$dir"
for deb in "$debs"/*.deb; do
  dpkg -x "$deb" "$dir"
done
echo "unpacked into $dir: $*"
