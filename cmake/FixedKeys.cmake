# The three fixed keys that are ours to choose. An operator group building from
# source may set its own; everything it enciphers must then be made with the same build.
set(KELP_LITERAL_KEY
    "EC59B8AF-32A1-4B89-9C33-A8BB258AEA8D-DC825C93-07BA-4EFC-9565-56560B1B3DDD86C77484-872F-4A6D-B179-AE17940C2362-B5E19236-611E-4E39-8F50-4981CC93AE46536E1432-AF12-40D7-9246-91CF4F24F08C-26F72EC2-F97F-4965-B679-F49B72617188"
    CACHE STRING "Key of the enciphered fixed texts")
set(KELP_DOCUMENT_PASSWORD "63C2087F-E621-4E50-9D57-DC4596676635"
    CACHE STRING "Password of server-list documents")
set(KELP_SECURITY_LIST_PASSWORD "E115C55A-5A91-4030-84C5-4D1B1395816D"
    CACHE STRING "Password of the protected-file list handed to the game client")

foreach(key KELP_LITERAL_KEY KELP_DOCUMENT_PASSWORD KELP_SECURITY_LIST_PASSWORD)
    if("${${key}}" STREQUAL "")
        message(FATAL_ERROR "${key} must not be empty")
    endif()
    # the value lands in a C++ string literal
    if("${${key}}" MATCHES "[\"\\\\\n]")
        message(FATAL_ERROR "${key} must not contain quotes, backslashes or line breaks")
    endif()
endforeach()
