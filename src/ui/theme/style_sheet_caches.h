#pragma once

// Qt's style sheet style keeps what it worked out for each widget in caches
// that it empties when the widget is destroyed, but only for widgets it
// styles. The inner parts of pick-lists and spin boxes (the pop-up frame, the
// embedded text field) are queried as well and never emptied: about a
// kilobyte stayed behind for every pick-list or spin box ever made, and the
// pages make theirs anew on every visit. This lets Qt forget them too.
namespace StyleSheetCaches {

// Once per application (MyApp does it; tests of it too).
void install();

} // namespace StyleSheetCaches
