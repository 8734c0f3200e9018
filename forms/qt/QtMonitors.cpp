// The monitors the X server shows the screen on (RandR 1.5 monitors).
#include "forms/qt/QtMonitors.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "forms/qt/QtBackend.h"

namespace forms::qt {

std::optional<std::vector<MonitorRect>> Monitors(xcb_connection_t* connection, std::uint32_t root) {
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
  if (!randr || !randr->present) return std::nullopt;
  // Monitors came with RandR 1.5. The version announced is the one Qt announces on its own
  // connection, which this may be: the server keeps the last version a client announced.
  // Both questions go out before either answer is read.
  const auto versionCookie =
      xcb_randr_query_version(connection, XCB_RANDR_MAJOR_VERSION, XCB_RANDR_MINOR_VERSION);
  const auto monitorsCookie = xcb_randr_get_monitors(connection, root, 1);
  const XcbReply<xcb_randr_query_version_reply_t> version(
      xcb_randr_query_version_reply(connection, versionCookie, nullptr));
  const XcbReply<xcb_randr_get_monitors_reply_t> reply(
      xcb_randr_get_monitors_reply(connection, monitorsCookie, nullptr));
  if (!version || !reply || (version->major_version == 1 && version->minor_version < 5)) {
    return std::nullopt;
  }
  std::vector<MonitorRect> monitors;
  for (auto monitor = xcb_randr_get_monitors_monitors_iterator(reply.get()); monitor.rem;
       xcb_randr_monitor_info_next(&monitor)) {
    monitors.push_back(
        {monitor.data->x, monitor.data->y, monitor.data->width, monitor.data->height});
  }
  return monitors;
}

}  // namespace forms::qt
