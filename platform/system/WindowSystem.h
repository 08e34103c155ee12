// The window system's side of the toolkit's requests.
#pragma once

// Hands the window system the requests the toolkit has queued for it and not
// sent yet (on X11: a released pointer grab, an unmapped pop-up). The toolkit
// sends them when its event loop next waits; work that runs before then, on
// the window's thread, would otherwise leave them pending. Does nothing
// elsewhere than on X11.
void FlushWindowSystem();
