#!/bin/sh
# Packs content-src, the app's main content, into its shipped data again after
# an edit. The arbo that wrote the app packs it; ARBO=/path/to/arbo names another.
set -e
written_by=@ARBO@
ARBO="${ARBO:-$written_by}"
cd "$(dirname "$0")"
"$ARBO" pack content-src StreamingAssets/AssetBundle/mainapp
# A run copies the shipped content into its data folder only when the copy there
# is older or missing; without the default data folder's copy the next run takes
# the new one. (A run with --data DIR: remove DIR's copy the same way.)
rm -f .arbo-data/files/AssetBundle/mainapp/ResourcesManifest.cfg
