# The embedded image collection.
tolva_add_qtest(tst_embeddedimages
    SOURCES images/tst_embeddedimages.cpp
    LIBS tolvaimages tolvaimagelist
    OFFSCREEN
    TIMEOUT 60
    LABELS ui)
target_compile_definitions(tst_embeddedimages PRIVATE
    TOLVA_IMAGES_DIR="${CMAKE_SOURCE_DIR}/ui/images")
