#!/usr/bin/env bash
# The main job: set up and build (tools/bootstrap.sh), install the VST3 plug-in
# into the user's VST3 folder, then start the standalone program.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FERN_BUILD_DIR:-$root/build}"
"$root/tools/bootstrap.sh"

artefacts="$build/FernWarden_artefacts/Release"
vst3_folder="$HOME/.vst3"
mkdir -p "$vst3_folder"
rm -rf "$vst3_folder/Fern Warden.vst3"
cp -R "$artefacts/VST3/Fern Warden.vst3" "$vst3_folder/"
echo "Installed the VST3 plug-in: $vst3_folder/Fern Warden.vst3"

standalone="$artefacts/Standalone/Fern Warden"
if [ -z "${DISPLAY:-}" ]; then
    echo "No display is set, so the standalone program is not started. Start it with: \"$standalone\""
    exit 0
fi
echo "Starting the standalone program: $standalone"
exec "$standalone"
