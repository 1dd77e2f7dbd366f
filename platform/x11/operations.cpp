// The X11 backend's table of the layer's operations. This file is compiled
// with the backend's prefix, so each name below is X11's own definition.
#include "platform/window_systems.h"

const WindowSystem x11_window_system = {start_platform, open_window,   read_ticks,   dispatch_event,
                                        begin_drawing,  fill_box,      end_drawing,  close_window,
                                        show_message,   end_platform};
