# The crawler (storyapp --crawl, app/driver/Crawler.h): the list of the app's view-controller classes
# it reports as never reached, generated from the headers whenever one changes, and its CTest test.

# Every ui::ViewController subclass declared under app/, followed through the class heads of the headers
# (testing/screen-audit/controller-classes.py); compiled into the app, so the program needs no source tree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE crawl_class_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.h ${CMAKE_SOURCE_DIR}/platform/*.h)
set(crawl_class_script ${CMAKE_SOURCE_DIR}/testing/screen-audit/controller-classes.py)
set(crawl_class_source ${CMAKE_CURRENT_BINARY_DIR}/generated/CrawlerControllerClasses.cpp)
add_custom_command(OUTPUT ${crawl_class_source}
    COMMAND ${Python3_EXECUTABLE} ${crawl_class_script} --root ${CMAKE_SOURCE_DIR} --out ${crawl_class_source}
    DEPENDS ${crawl_class_script} ${crawl_class_headers}
    COMMENT "Listing the app's view-controller classes for the crawler"
    VERBATIM)
target_sources(app_driver PRIVATE ${crawl_class_source})
set_source_files_properties(${crawl_class_source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# A bounded crawl of the test build against a fresh content server, judged by the reviewed lists
# (testing/screen-audit): a finding on neither list (a dead end is a no-way-back finding), a stale known
# entry, or a hang not on the allowed list fails it; a crash, a sanitizer report or a failed thread check
# kills the program and scripts/crawl says so. Fixed seed and budget, manual clock: the same steps every
# run. Steps of the CTest crawl: today a whole crawl takes about 1670 (some 220-270 s under the sanitizers, on a
# machine busy with other builds); the budget leaves it room to finish, so that its coverage of the
# controller classes is judged too (testing/screen-audit/unreachable-screens.txt).
set(STORYAPP_CRAWL_TEST_BUDGET 1800)
if(STORYAPP_TESTS)
    # The report folder is named relative to the build folder: scripts/test builds every program that a
    # test names by a path into the build folder.
    add_test(NAME crawl WORKING_DIRECTORY ${CMAKE_BINARY_DIR} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/crawl
        --storyapp $<TARGET_FILE:storyapp> --content-server $<TARGET_FILE:content-server>
        crawl-report --budget ${STORYAPP_CRAWL_TEST_BUDGET} --seed 1
        --audit-lists ${CMAKE_SOURCE_DIR}/testing/screen-audit/allowed.txt
        ${CMAKE_SOURCE_DIR}/testing/screen-audit/known-defects.txt)
    set_tests_properties(crawl PROPERTIES ENVIRONMENT "STORYAPP_BUNDLE=${STORYAPP_BUNDLE_DIR}" COST 90
        TIMEOUT 600 LABELS crawl)
    # The crawl's phases (--phase): a story streaming from the server throughout, and a download queue
    # kept running. Each is judged by its own section of the known list ("# crawl-streaming",
    # "# crawl-downloading"), and an error view met while the server is up fails it. Their budgets keep
    # each near a minute under the sanitizers (some 55 s for 400 steps streaming, and 80-90 s for 250 steps
    # downloading, which fetches the queue again at every step, on a machine busy with other builds): they
    # start where the plain crawl starts and see the tabs, the catalogue's first screens, the lists the
    # story or the downloads fill and what they change there.
    set(STORYAPP_CRAWL_streaming_BUDGET 400)
    set(STORYAPP_CRAWL_downloading_BUDGET 250)
    foreach(phase streaming downloading)
        add_test(NAME crawl_${phase} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} COMMAND bash
            ${CMAKE_SOURCE_DIR}/scripts/crawl --storyapp $<TARGET_FILE:storyapp>
            --content-server $<TARGET_FILE:content-server> crawl-report-${phase}
            --budget ${STORYAPP_CRAWL_${phase}_BUDGET} --seed 1 --phase ${phase}
            --audit-lists ${CMAKE_SOURCE_DIR}/testing/screen-audit/allowed.txt
            ${CMAKE_SOURCE_DIR}/testing/screen-audit/known-defects.txt)
        set_tests_properties(crawl_${phase} PROPERTIES ENVIRONMENT "STORYAPP_BUNDLE=${STORYAPP_BUNDLE_DIR}"
            COST 40 TIMEOUT 300 LABELS crawl)
    endforeach()
endif()
if(STORYAPP_TESTS)
    # The crawl through the desktop window on SDL's offscreen driver (no display): its taps, strokes and
    # typing are the window's mouse and keyboard events, and it types into every text field and drags every
    # slider and picker wheel it meets (a control that takes nothing is a takes-no-input finding), judged
    # by its own section of the known list ("# crawl-window"). Its budget keeps it under a minute on the test
    # build (some 50 s for 600 steps, 81 screens at 800 steps in 65 s), so that CI on two cores stays
    # within its time.
    set(STORYAPP_WINDOW_CRAWL_TEST_BUDGET 600)
    add_test(NAME crawl_window WORKING_DIRECTORY ${CMAKE_BINARY_DIR} COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/crawl
        --storyapp $<TARGET_FILE:storyapp> --content-server $<TARGET_FILE:content-server>
        crawl-window-report --window --budget ${STORYAPP_WINDOW_CRAWL_TEST_BUDGET} --seed 1
        --audit-lists ${CMAKE_SOURCE_DIR}/testing/screen-audit/allowed.txt
        ${CMAKE_SOURCE_DIR}/testing/screen-audit/known-defects.txt)
    set_tests_properties(crawl_window PROPERTIES
        ENVIRONMENT "STORYAPP_BUNDLE=${STORYAPP_BUNDLE_DIR};SDL_VIDEODRIVER=offscreen" COST 60 TIMEOUT 600
        LABELS crawl)
endif()
