#!/usr/bin/env bash
# Installs what a command needs on Debian 12 (as root); installs only what is missing, so
# running it again costs nothing.
#   setup.sh run       building and running the overlay (scripts/run.sh)
#   setup.sh test      that, and what the test command needs: unit and page tests, driving the
#                      window, the Debian package's checks, fuzzing, the static checks, and the
#                      Windows side when the WebView2 SDK can be had (see windows)
#   setup.sh windows   the Windows cross build and running its tests under wine: mingw-w64, wine,
#                      brotli's sources and the WebView2 SDK (restored with the dotnet CLI)
#   setup.sh package   the players' packages (scripts/package.sh): the Debian package's tools
#                      and the Windows build
#   setup.sh           all of these
# Without the dotnet CLI the WebView2 SDK cannot be restored: `test` then says so and leaves the
# Windows side out (scripts/test.sh skips it, saying why); `windows` and `package` fail.
set -euo pipefail
cd "$(dirname "$0")/.."
scope=${1:-all}
case "$scope" in run | test | windows | package | all) ;; *)
  echo "setup: unknown scope '$scope' (run, test, windows, package, or none for all)" >&2
  exit 2
  ;;
esac
wants() { # wants <scope>...: whether the chosen scope includes one of these
  local s
  for s in "$@"; do [ "$scope" = "$s" ] || [ "$scope" = all ] && return 0; done
  return 1
}

# Building the Linux program (node assembles the page), through the compiler cache.
packages=(cmake ninja-build pkg-config g++ ccache libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev
          nlohmann-json3-dev libssl-dev librsvg2-common nodejs)
# Running: fonts for the page, links, and without a desktop an X server, a window manager and the
# screenshot (the tests and wine draw on the same X server).
packages+=(fonts-noto-cjk fonts-noto-color-emoji xdg-utils xvfb xauth openbox wmctrl x11-utils imagemagick)
if wants test; then
  packages+=(
    googletest libgtest-dev xdotool xclip   # unit tests, and driving the window
    chromium npm                            # page tests
    clang-16 libclang-rt-16-dev             # fuzzing: clang 16 with libFuzzer and the sanitizers
    clang-format-16 clang-tidy-16           # static checks
  )
fi
wants test package && packages+=(dpkg-dev fakeroot file desktop-file-utils appstream lintian)  # the .deb
# The Windows side: cross compiler, wine, and GoogleTest's sources for its tests.
wants test windows package && packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node may come from elsewhere than Debian; any node >= 18 (with npm, for the tests) will do.
if command -v node >/dev/null; then missing=("${missing[@]/#nodejs/}"); fi
if command -v npm >/dev/null; then missing=("${missing[@]/#npm/}"); fi
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | grep -v '^$' || true)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if wants test && { [ ! -d node_modules/playwright-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; }; then
  npm ci --no-audit --no-fund --loglevel=error
fi
wants test windows package || exit 0

# The Windows build compiles brotli's decoder from Debian's source package. apt fetches it with
# the machine's own Debian sources read as source entries, in a scratch folder for this one call:
# nothing under /etc/apt changes, and apt checks the download against the archive's signature.
brotli_src=/var/cache/tarrowin/brotli
fetch_brotli_source() {
  local scratch ok=0
  scratch=$(mktemp -d)
  mkdir -p "$scratch/parts" "$scratch/lists/partial" "$brotli_src"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$scratch/parts/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$f" >>"$scratch/parts/from-lists.list"
  done
  local apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$scratch/parts"
                  -o Dir::State::Lists="$scratch/lists" -o APT::Sandbox::User=root)
  # A source without source packages (a third-party repository) fails its part of the update
  # and nothing else; whether brotli was found is what counts.
  apt-get "${apt_opts[@]}" update -qq >"$scratch/update.log" 2>&1 || true
  # The version of the decoder the Linux build links, so both builds decode alike.
  local version
  version=$(dpkg-query -W -f='${source:Version}' libbrotli-dev)
  (cd "$brotli_src" && apt-get "${apt_opts[@]}" source -qq --download-only "brotli=$version") \
    >"$scratch/source.log" 2>&1 && ok=1
  if [ $ok = 0 ] || ! ls "$brotli_src"/brotli_*.orig.tar.gz >/dev/null 2>&1; then
    echo "setup: could not fetch brotli's Debian source package into $brotli_src:" >&2
    cat "$scratch/update.log" "$scratch/source.log" >&2
    echo "setup: the Windows build needs it; put brotli_*.orig.tar.gz there by hand, or fix the" \
      "machine's Debian sources in /etc/apt and run this again" >&2
    rm -rf "$scratch"
    return 1
  fi
  rm -rf "$scratch"
}
ls "$brotli_src"/brotli_*.orig.tar.gz >/dev/null 2>&1 || fetch_brotli_source

# The WebView2 SDK for the Windows build, from NuGet at the pinned version (restore only).
nuget=/var/cache/tarrowin/nuget
wv2_version=$(sed -n 's/.*"Microsoft.Web.WebView2" Version="\[\([0-9.]*\)\]".*/\1/p' cmake/webview2-sdk.csproj)
if [ ! -f "$nuget/microsoft.web.webview2/$wv2_version/build/native/include/WebView2.h" ]; then
  if ! command -v dotnet >/dev/null; then
    if wants windows package; then
      echo "setup: the dotnet CLI is needed to restore the WebView2 SDK $wv2_version for the Windows build" >&2
      exit 1
    fi
    echo "setup: no dotnet CLI, so no WebView2 SDK: the Windows build and its tests will be skipped" \
      "(install the .NET SDK and run this again to include them)"
    exit 0
  fi
  restore=$(mktemp -d)
  cp cmake/webview2-sdk.csproj "$restore/"
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet restore "$restore/webview2-sdk.csproj" --packages "$nuget" -v quiet
  rm -rf "$restore"
fi
