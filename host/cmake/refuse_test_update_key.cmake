# A release build must never trust the test-only update key of tests/fixtures/: its secret half
# is in the repository, so anyone could sign an "update". Included by host/CMakeLists.txt, and
# runnable alone for its test:
#   cmake -DBUILD_TYPE=Release -DUPDATE_PUBLIC_KEY=<Base64> -DTEST_KEY_FILE=<.pub>
#         -DWORK_DIR=<dir> -P refuse_test_update_key.cmake

function(tovra_refuse_test_update_key build_type update_public_key test_key_file work_dir)
  if(NOT build_type STREQUAL "Release" OR update_public_key STREQUAL "")
    return()
  endif()
  # The setting is the Base64 of a whole public-key file; its key line identifies the key
  # whatever the comment line or line ends around it.
  file(STRINGS "${test_key_file}" test_key_lines)
  list(GET test_key_lines 1 test_key_line)
  string(RANDOM LENGTH 12 suffix)
  set(encoded "${work_dir}/update-key-${suffix}.b64")
  file(WRITE "${encoded}" "${update_public_key}")
  execute_process(COMMAND base64 -d -i "${encoded}" OUTPUT_VARIABLE decoded
                  RESULT_VARIABLE failed ERROR_QUIET)
  file(REMOVE "${encoded}")
  if(failed)
    message(FATAL_ERROR "TOVRA_UPDATE_PUBLIC_KEY is not the Base64 of a minisign public-key file.")
  endif()
  string(FIND "${decoded}" "${test_key_line}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR
      "This release build would trust the test-only update key of tests/fixtures/, whose secret "
      "half is public. Build releases with the publisher's key (scripts/release.sh, "
      "TOVRA_SIGNING_KEY) or choose another CMAKE_BUILD_TYPE for a local build.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tovra_refuse_test_update_key("${BUILD_TYPE}" "${UPDATE_PUBLIC_KEY}" "${TEST_KEY_FILE}"
                               "${WORK_DIR}")
endif()
