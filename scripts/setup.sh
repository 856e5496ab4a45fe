#!/usr/bin/env bash
# Installs what the commands need on Debian 12 (as root); installs only what is missing, so
# running it again costs nothing.
#   setup.sh run   what building and running the overlay need (scripts/run.sh)
#   setup.sh       all of that, and what testing and packaging need: page tests in Chromium,
#                  driving the window, the Debian package's checks, the Windows side
set -euo pipefail
cd "$(dirname "$0")/.."
scope=${1:-all}

packages=(
  # build (node assembles the page)
  cmake ninja-build pkg-config g++ libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev
  nlohmann-json3-dev libssl-dev librsvg2-common nodejs
  # running: fonts for the page, links, and without a desktop an X server, a window manager and
  # the screenshot
  fonts-noto-cjk fonts-noto-color-emoji xdg-utils xvfb xauth openbox wmctrl x11-utils imagemagick
)
if [ "$scope" = all ]; then
  packages+=(
    # unit tests, and driving the window in tests
    googletest libgtest-dev xdotool xclip
    # page tests
    chromium npm
    # the Debian package and its checks
    dpkg-dev fakeroot file desktop-file-utils appstream lintian
    # the Windows side: cross compiler and wine
    g++-mingw-w64-x86-64-posix wine wine64
    # fuzzing: clang 16 with libFuzzer and the sanitizers
    clang-16 libclang-rt-16-dev
    # static checks
    clang-format-16 clang-tidy-16
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node may come from elsewhere than Debian; any node >= 18 (with npm, for the tests) will do.
if command -v node >/dev/null; then missing=("${missing[@]/#nodejs/}"); fi
if command -v npm >/dev/null; then missing=("${missing[@]/#npm/}"); fi
missing=($(printf '%s\n' "${missing[@]}" | grep -v '^$' || true))
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
[ "$scope" = run ] && exit 0
# The Windows build compiles brotli's decoder from Debian's source package.
brotli_src=/var/cache/tarrowin/brotli
if ! ls "$brotli_src"/brotli_*.orig.tar.gz >/dev/null 2>&1; then
  if ! grep -rqs 'deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      >/etc/apt/sources.list.d/tarrowin-src.sources
    apt-get update -qq
  fi
  mkdir -p "$brotli_src"
  (cd "$brotli_src" && apt-get source -qq --download-only brotli >/dev/null 2>&1)
fi
# The WebView2 SDK for the Windows build, from NuGet at the pinned version (restore only).
nuget=/var/cache/tarrowin/nuget
wv2_version=$(sed -n 's/.*"Microsoft.Web.WebView2" Version="\[\([0-9.]*\)\]".*/\1/p' cmake/webview2-sdk.csproj)
if [ ! -f "$nuget/microsoft.web.webview2/$wv2_version/build/native/include/WebView2.h" ]; then
  command -v dotnet >/dev/null || { echo "setup: the dotnet CLI is needed to restore the WebView2 SDK" >&2; exit 1; }
  restore=$(mktemp -d)
  cp cmake/webview2-sdk.csproj "$restore/"
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet restore "$restore/webview2-sdk.csproj" --packages "$nuget" -v quiet
  rm -rf "$restore"
fi
if [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
