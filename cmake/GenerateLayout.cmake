# Writes a stored layout from its template: the settings and, where the template asks for it,
# the stored skin as a binary value.
#   cmake -DIN=template -DOUT=layout [-DSKIN=file] -DTELVANE_...=... -P GenerateLayout.cmake
file(READ "${IN}" text)
set(TELVANE_SKIN_STREAM "")
if(SKIN AND EXISTS "${SKIN}")
  file(READ "${SKIN}" hex HEX)
  string(TOUPPER "${hex}" hex)
  # 64 digits a line keeps the layout readable in a diff.
  string(REGEX REPLACE "([0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F])" "\\1\n      " hex "${hex}")
  set(TELVANE_SKIN_STREAM "{\n      ${hex}}")
endif()
# Quotes in settings would end the layout's string early.
foreach(var TELVANE_REPORT_HOST TELVANE_MAKER_URL TELVANE_CONTACT_EMAIL TELVANE_CONTACT_QQ)
  string(REPLACE "'" "''" ${var} "${${var}}")
endforeach()
string(CONFIGURE "${text}" text @ONLY)
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")
