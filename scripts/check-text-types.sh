#!/usr/bin/env bash
# Fails, listing file:line, when a header at a plain part's interface spells a bare std::string:
# there every string says what it holds (Text, Bytes, Utf8, TextList, or std::string_view for a
# read-only view; see src/core/text/text.h). Comments and string literals are not looked at.
# The plain parts' folders and the request layer are looked at, with the results store, the file
# functions and the command line's input and output; window, page and registry headers are the
# controls' side and are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
DIRS=(src/content src/dns src/domains src/links src/monitor src/research src/core/http)
FILES=(src/core/store/store.h src/core/text/files.h src/cli/io.h)
mapfile -t headers < <(find "${DIRS[@]}" -name '*.h' ! -name '*_window.h' ! -name '*_page.h' \
  ! -name '*_registry.h' | sort; printf '%s\n' "${FILES[@]}")

if [ "${#headers[@]}" -eq 0 ]; then
  echo "check-text-types: no headers found" >&2
  exit 2
fi
# Blanks comments and the insides of string and character literals (keeping the line breaks, so
# line numbers hold), then reports every std::string that is not the start of a longer name.
perl -e '
  my $found = 0;
  for my $file (@ARGV) {
    open(my $in, "<", $file) or die "$file: $!\n";
    local $/;
    my $src = <$in>;
    close($in);
    $src =~ s{
        (/\*.*?\*/)            # block comment
      | (//[^\n]*)             # line comment
      | ("(?:\\.|[^"\\\n])*")  # string literal
      | (\x27(?:\\.|[^\x27\\\n])*\x27)  # character literal
    }{ my $m = $&; $m =~ s/[^\n]/ /g; $m }gsex;
    my $n = 0;
    for my $line (split /\n/, $src, -1) {
      $n++;
      if ($line =~ /\bstd::string\b(?!_)/) {
        print "$file:$n: bare std::string\n";
        $found++;
      }
    }
  }
  if ($found) {
    print STDERR "check-text-types: $found line(s) hold a bare std::string; name what it holds ",
                 "(Text, Bytes, Utf8, TextList or std::string_view)\n";
    exit 1;
  }
' "${headers[@]}"
