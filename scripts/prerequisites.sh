#!/usr/bin/env bash
# Checks the Debian packages the build needs. When some are missing and we
# run as root they are installed with apt-get; otherwise the exact apt-get
# line is printed and the script fails.
set -u
packages=(g++ cmake make pkg-config libxml2-dev libgtest-dev graphviz "$@")
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing+=("$p") ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${missing[@]}" || {
    echo "apt-get could not install: ${missing[*]}" >&2
    exit 1
  }
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
