#!/usr/bin/env bash
# Builds the signed update for the platform key "linux-x86_64": a gzip-compressed tar of one version's
# installed folder (bin/vellumtide and what the install puts beside it), its minisign signature and
# the update manifest "latest.json" that points at it.
#
#   scripts/release.sh --secret-key FILE --url-base URL --out DIR [--build DIR | --tree DIR --version V]
#       [--notes TEXT]
#
#   --secret-key  the minisign secret key whose public half the program is built with; it is never
#                 kept in the repository (minisign asks for its password, if it has one)
#   --url-base    the https folder the archive will be served from
#   --out         where the archive, its .minisig and latest.json are written
#   --build       a configured build folder (default: build-app, scripts/build.sh app): installed into a
#                 staging prefix first
#   --tree        an installed version folder to pack as it is, with --version naming its version
#
# The signature's trusted comment carries "version:V", which the program checks against the
# manifest's version before it installs anything.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-app tree= version= key= base= out= notes=
while [ $# -gt 0 ]; do
  case "$1" in
    --secret-key) key=$2 ;;
    --url-base) base=${2%/} ;;
    --out) out=$2 ;;
    --build) build=$2 ;;
    --tree) tree=$2 ;;
    --version) version=$2 ;;
    --notes) notes=$2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift 2
done
[ -n "$key" ] && [ -n "$base" ] && [ -n "$out" ] || { echo "--secret-key, --url-base and --out are needed" >&2; exit 2; }
case "$base" in https://*) ;; *) echo "--url-base must be an https address" >&2; exit 2 ;; esac

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
if [ -z "$tree" ]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  cmake --install "$build" --prefix "$stage/prefix" >/dev/null
  tree=$stage/prefix/lib/vellumtide/$version
fi
[ -n "$version" ] || { echo "--tree needs --version" >&2; exit 2; }
[ -x "$tree/bin/vellumtide" ] || { echo "$tree/bin/vellumtide is missing" >&2; exit 2; }

mkdir -p "$out"
name=vellumtide-$version-linux-x86_64.tar.gz
tar --create --gzip --file "$out/$name" --directory "$tree" --owner=0 --group=0 --numeric-owner --sort=name .
minisign -S -s "$key" -m "$out/$name" -x "$out/$name.minisig" -t "version:$version file:$name" >/dev/null

python3 - "$out" "$name" "$version" "$base" "$notes" <<'PY'
import base64, datetime, json, pathlib, sys
out, name, version, base, notes = sys.argv[1:]
folder = pathlib.Path(out)
manifest = {
    "version": version,
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": {"linux-x86_64": {
        "url": f"{base}/{name}",
        "signature": base64.b64encode((folder / f"{name}.minisig").read_bytes()).decode(),
    }},
}
if notes:
    manifest["notes"] = notes
(folder / "latest.json").write_text(json.dumps(manifest, indent=2) + "\n")
PY
echo "$out/$name"
