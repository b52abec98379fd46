# Fonts and icons come from npm packages (installed by scripts/setup into
# node_modules) and are embedded into quorvel_ui by resources_after.cmake.
# Add an icon: append its tabler outline name (file name without ".svg").
set(QUORVEL_ICON_NAMES
  alert-circle alert-triangle check chevron-down chevron-left chevron-right
  circle-check id info-circle logout photo refresh user x
  layout-dashboard users building settings truck wallet file-text help-circle messages
  list-details tool lifebuoy receipt credit-card user-circle heart bell bell-off menu-2
  layout-sidebar-left-collapse layout-sidebar-left-expand login
  mail lock eye eye-off compass shield-check key lock-check
  arrow-left building-bank camera edit flag language moon plus shield-lock sun trash phone search calendar
  filter filter-off download dots-vertical trending-down
  building-estate percentage receipt-2
  arrow-down-circle cash cash-off door file-off map-pin paperclip scale adjustments star circle
  activity arrow-down arrow-down-left arrow-up-right arrows-exchange arrows-shuffle bath bed briefcase
  building-store category chart-line clock dashboard dots file file-plus folder home id-badge list pencil
  photo-off rosette-discount-check ruler shield stairs tag user-off user-plus archive arrows-move hourglass
  home-plus door-exit chevron-up
  chart-pie door-off users-group user-check social tools
  music player-play file-type-pdf table checks rotate-clockwise ban lock-open thumb-down eraser send
  library-photo trash-x photo-x
  video world upload star-off files
  arrows-sort
  CACHE INTERNAL "")
# Icons of the set's filled folder, drawn as "filled/<name>".
set(QUORVEL_FILLED_ICON_NAMES
  heart
  CACHE INTERNAL "")
set(QUORVEL_POPPINS_WEIGHTS 300 400 500 600 700 800 CACHE INTERNAL "")
