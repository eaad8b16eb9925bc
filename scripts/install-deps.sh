#!/usr/bin/env bash
# Installs the Debian packages the build needs; skips the install when all are present.
set -euo pipefail
PKGS=(
  g++ cmake ninja-build pkg-config
  liblua5.4-dev libcurl4-openssl-dev libssl-dev zlib1g-dev libzip-dev liblzma-dev
  libsqlite3-dev nlohmann-json3-dev libcpp-httplib-dev libstb-dev libglm-dev
  libbox2d-dev libbullet-dev libplist-dev googletest libgtest-dev libbenchmark-dev
  zip unzip xz-utils openssl python3
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev libfreetype-dev
  libsndfile1-dev fonts-dejavu-core fonts-wqy-microhei xvfb
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
