#!/usr/bin/env bash
# Refreshes the translation sources after a text of either program changed: the window's Qt Linguist
# files (translations/) and the tool's gettext template and catalogues (po/). New texts come in
# untranslated; a translator fills them in, and the build compiles what is there.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=/usr/lib/qt6/bin/lupdate
"$lupdate" -silent gui -extensions cpp,h -no-obsolete -locations none -ts translations/pairwick_de.ts
# English needs only the singular forms of counts: the sources are the English texts.
"$lupdate" -silent gui -extensions cpp,h -no-obsolete -locations none -pluralonly -ts translations/pairwick_en.ts
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=tr --keyword=tr_noop --keyword=tr_count:2,3 \
    --keyword=plural_noop:1,2 --package-name=pairwick-scan --no-location -o po/pairwick-scan.pot tools/*.cpp
for catalogue in po/*.po; do
    msgmerge --quiet --update --no-fuzzy-matching --backup=none "$catalogue" po/pairwick-scan.pot
done
