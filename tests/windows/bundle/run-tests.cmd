@echo off
rem Runs the whole Windows test suite of murvo-desktop-trampoline from this folder, on a
rem stock Windows 10 or 11 with no administrator rights; the tests write only under the
rem temporary folder. Each test prints its outcome, a skip with its reason; the last line
rem counts them: "N passed, M failed, K skipped". The JUnit XML report goes to
rem windows-tests.xml beside this script. Exit status 0 when nothing failed.
rem GoogleTest's own options pass through, e.g. run-tests.cmd --gtest_filter=Console*
setlocal
"%~dp0windows_tests.exe" --gtest_output=xml:"%~dp0windows-tests.xml" %*
exit /b %errorlevel%
