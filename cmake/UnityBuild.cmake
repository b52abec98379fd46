# Unity builds: each target compiles its sources in batches, so the Qt headers
# every file pulls in (about 150k lines) are read once per batch, not once per
# file. Files that still clash with another file of their target (two
# file-local helpers of the same name) are listed in QUORVEL_UNITY_SKIP and
# compiled alone.
set(QUORVEL_UNITY_SKIP
  # timingsOverride(), also in notification_controller.cpp
  src/realtime/services/socket_service.cpp
  # describe(), also in auth_controller.cpp
  src/auth/services/session_manager.cpp
  src/foundation/i18n/language_controller.cpp
  # slot(), also in secret_store.cpp
  src/foundation/dialogs/ui_bridge.cpp
  # kTag, also in forgot_password_dialog.cpp; "using namespace Material"
  # reaches every file after it in a batch
  src/auth/screens/login_page.cpp
  src/auth/screens/mfa_verification_dialog.cpp
  src/auth/screens/reset_password_dialog.cpp
  src/auth/screens/sign_in_controls.cpp
  # argb(), mix(), kBadge, css(), white() in more than one file
  src/auth/screens/modern_welcome_animation.cpp
  src/ui/dialogs/animated_dialogs.cpp
  src/ui/theme/app_theme.cpp
  src/shell/screens/custom_notification_popup.cpp
  src/shell/screens/side_bar.cpp
  # Test files whose file-local fixtures (Fixture, ListPage, Desk, Entry),
  # helpers (parse(), press(), tokenOf() ...) or path constants (kList,
  # kOptions ...) share a name with a neighbour's
  tests/account/payment_channels_test.cpp
  tests/account/profile_picture_test.cpp
  tests/app/startup_test.cpp
  tests/dashboard/dashboard_controller_test.cpp
  tests/e2e/chat_e2e_test.cpp
  tests/e2e/chat_operations_e2e_test.cpp
  tests/guest/guest_screens_test.cpp
  tests/guest/public_api_service_test.cpp
  tests/landlord_portal/landlord_properties_controller_test.cpp
  tests/landlord_portal/settlements_screen_test.cpp
  tests/property_files/property_files_screen_test.cpp
  tests/system_logs/system_logs_page_test.cpp
  tests/tenant_portal/tenant_billing_page_test.cpp
  tests/tenant_portal/tenant_deposits_pages_test.cpp
  tests/ui/keyboard_walk_test.cpp
  tests/deposits/deposits_screens_test.cpp
  tests/deposits/refund_requests_controller_test.cpp
  tests/support_desk/portal_support_controller_test.cpp
  tests/support_desk/portal_support_pages_test.cpp
  tests/ui/list_kit_test.cpp
  tests/ui/list_page_parts_test.cpp
  CACHE INTERNAL "")

function(quorvel_unity target)
  if(NOT QUORVEL_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE ${QUORVEL_UNITY_BATCH_SIZE})
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    foreach(skipped IN LISTS QUORVEL_UNITY_SKIP)
      if(source MATCHES "${skipped}$")
        set_source_files_properties(${source} TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
