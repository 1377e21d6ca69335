#!/usr/bin/env bash
# Unpacks Debian packages of a foreign architecture into a folder, for a cross build that must not
# install them: their libc6 may lag the host's, which Multi-Arch: same would refuse. Only adding
# the architecture to apt needs root, once; a plain user is told the command. Links that the
# packages make absolute are made relative, so that qemu finds the loader inside the folder.
#   tools/debian-sysroot.sh ARCH DIR PACKAGE...     e.g. s390x build/s390x-sysroot libgtest-dev
set -euo pipefail
arch=$1 dir=$2
shift 2
added=
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  if [ "$(id -u)" != 0 ]; then
    echo "$arch is not an architecture of apt's here; as root, once:" >&2
    echo "  dpkg --add-architecture $arch && apt-get update" >&2
    exit 1
  fi
  dpkg --add-architecture "$arch"
  added=yes
fi
debs=$(mktemp -d)
cleanup() {
  rm -rf "$debs"
  # An architecture added for nothing is taken back.
  if [ -n "$added" ]; then
    dpkg --remove-architecture "$arch" || true
    apt-get update -q >/dev/null || true
  fi
}
trap cleanup EXIT
[ -z "$added" ] || apt-get update -q
if ! apt-cache show "${@/%/:$arch}" >/dev/null 2>&1; then
  echo "this system's apt has no $arch packages for: $*" >&2
  exit 1
fi
chmod 777 "$debs"
(cd "$debs" && apt-get download -q "${@/%/:$arch}")
mkdir -p "$dir"
for deb in "$debs"/*.deb; do
  dpkg -x "$deb" "$dir"
  # What was unpacked, for a package built against it.
  dpkg-deb --show --showformat='${Package} ${Version}\n' "$deb" >>"$dir/versions"
done
# An absolute link (lib64/ld64.so.2 -> /lib/powerpc64le-linux-gnu/ld64.so.2) points into the
# host: point it inside the folder instead.
root=$(cd "$dir" && pwd)
find "$root" -type l -lname '/*' | while read -r link; do
  target=$(readlink "$link")
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$target")" "$link"
done
added=
echo "unpacked into $dir: $*"
