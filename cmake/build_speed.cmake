# Build speed: precompiled headers, lighter debug information and a faster linker. A cold build
# of both trees is dominated by parsing the same Qt, standard library, JSON and GoogleTest headers
# in every file; these settings parse them once per target (or once for all test executables).
#
#   ZORVEK_PCH          precompile the shared third-party headers (default ON)
#   ZORVEK_DEBUG_INFO   full | lines: "lines" (-g1) keeps function names and line tables, which
#                       backtraces and sanitizer reports need, without the variable and type
#                       information that only a debugger session uses (default lines)
#   ZORVEK_LINKER       the linker to ask the compiler for (default lld when installed). Not mold
#                       1.10 (Debian 12's): now and then it starts the read-only-after-relocation
#                       range on a page no segment maps, and the loader then refuses the program
#                       ("cannot apply additional memory protection after relocation").

option(ZORVEK_PCH "Precompile the shared third-party headers" ON)
set(ZORVEK_DEBUG_INFO "lines" CACHE STRING "Debug information: full (-g) or lines (-g1)")
set_property(CACHE ZORVEK_DEBUG_INFO PROPERTY STRINGS full lines)

if(NOT MSVC AND ZORVEK_DEBUG_INFO STREQUAL "lines")
    foreach(config IN ITEMS DEBUG RELWITHDEBINFO)
        string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_${config}
               "${CMAKE_CXX_FLAGS_${config}}")
    endforeach()
endif()

if(NOT MSVC AND NOT DEFINED ZORVEK_LINKER)
    find_program(ZORVEK_LLD ld.lld)
    if(ZORVEK_LLD)
        set(ZORVEK_LINKER lld)
    endif()
endif()
set(ZORVEK_LINKER "${ZORVEK_LINKER}" CACHE STRING "Linker passed as -fuse-ld= (empty: the default)")
if(ZORVEK_LINKER)
    add_link_options("-fuse-ld=${ZORVEK_LINKER}")
endif()

# Headers every part of the program includes: the standard library, Qt Core and Network, JSON.
set(ZORVEK_PCH_HEADERS
    <algorithm> <chrono> <coroutine> <exception> <functional> <memory> <optional> <stdexcept>
    <string> <utility> <variant> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QPointer>
    <QString> <QStringList> <QTimer> <QUrl> <QNetworkAccessManager> <QNetworkReply>
    <QNetworkRequest>
    <nlohmann/json.hpp>)
# And what the tests add on top: GoogleTest, GoogleMock and Qt Test.
set(ZORVEK_TEST_PCH_HEADERS ${ZORVEK_PCH_HEADERS}
    <gmock/gmock.h> <gtest/gtest.h> <QCoreApplication> <QSignalSpy> <QTemporaryDir> <QTest>)

# zorvek_use_pch(target [TESTS]): precompiles the shared headers for one target.
function(zorvek_use_pch target)
    cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
    if(NOT ZORVEK_PCH)
        return()
    endif()
    if(ARG_TESTS)
        target_precompile_headers(${target} PRIVATE ${ZORVEK_TEST_PCH_HEADERS})
    else()
        target_precompile_headers(${target} PRIVATE ${ZORVEK_PCH_HEADERS})
    endif()
endfunction()

# zorvek_reuse_pch(target from): uses the headers another target precompiled, when both are built
# with the same flags (every test executable reuses the test support library's).
function(zorvek_reuse_pch target from)
    if(ZORVEK_PCH)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()

# Unity builds: the sources of one target are compiled in batches, each batch as one unit, so the
# templates every file instantiates (Qt containers, JSON, GoogleTest, the coroutine tasks) are
# compiled once per batch instead of once per file.
#   ZORVEK_UNITY        compile in batches (default ON)
option(ZORVEK_UNITY "Compile the sources of a target in batches (unity build)" ON)
set(ZORVEK_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

function(zorvek_use_unity target)
    if(ZORVEK_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                                   UNITY_BUILD_BATCH_SIZE ${ZORVEK_UNITY_BATCH})
        # Inside a batch, a file's anonymous namespace is no longer in the main file, so GCC
        # reports every coroutine frame that holds one of its types, which is harmless here.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
    endif()
endfunction()
