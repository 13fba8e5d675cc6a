# Third-party libraries the engine and the application use (all Debian packages,
# see scripts/packages.txt).
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
# Case folding and word characters for search and spelling
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
find_library(MYTHES_LIBRARY NAMES mythes-1.2 mythes REQUIRED)
find_path(MYTHES_INCLUDE_DIR mythes.hxx PATH_SUFFIXES mythes REQUIRED)
