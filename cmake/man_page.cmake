# Makes the command line's manual page from its own --help, so the page and the program never
# disagree. Run in script mode:
#   cmake -DCLI=<zorvek-uploader-cli> -DVERSION=<x.y.z+n> -DOUTPUT=<page.1> -P man_page.cmake
execute_process(COMMAND "${CLI}" --help
    OUTPUT_VARIABLE help RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "zorvek-uploader-cli --help failed (${result}): ${errors}")
endif()

# roff reads a backslash as an escape and a line that starts with a dot or an apostrophe as a
# request; the help text means neither.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
# Honours SOURCE_DATE_EPOCH, so a reproducible build dates the page reproducibly.
string(TIMESTAMP month "%B %Y" UTC)

file(WRITE "${OUTPUT}" ".TH ZORVEK-UPLOADER-CLI 1 \"${month}\" \"zorvek-uploader ${VERSION}\" \"User Commands\"
.SH NAME
zorvek-uploader-cli \\- upload photos to Zorvek albums without a window
.SH SYNOPSIS
.B zorvek-uploader-cli
[\\fB\\-\\-config\\fR \\fIPATH\\fR] [\\fB\\-\\-verbose\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]
.SH DESCRIPTION
.nf
${help}.fi
.SH FILES
.TP
.I /etc/zorvek-uploader/zorvek-uploader.json
The installation's configuration, read when neither \\fB\\-\\-config\\fR nor \\fBZORVEK_CONFIG\\fR names a file.
")
