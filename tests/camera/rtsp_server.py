#!/usr/bin/env python3
"""An RTSP camera on 127.0.0.1 for the tests: GStreamer's RTSP server sending a
test picture as JPEG over RTP. Prints its address on the first line and runs
until it is stopped."""
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402

Gst.init(None)
server = GstRtspServer.RTSPServer()
server.set_address("127.0.0.1")
server.set_service("0")
factory = GstRtspServer.RTSPMediaFactory()
factory.set_launch(
    "( videotestsrc is-live=true pattern=ball "
    "! video/x-raw,format=I420,width=320,height=240,framerate=10/1 "
    "! jpegenc ! rtpjpegpay name=pay0 pt=26 )"
)
factory.set_shared(True)
server.get_mount_points().add_factory("/kamera", factory)
if server.attach(None) == 0:
    sys.exit("rtsp_server: cannot listen")
print(f"rtsp://127.0.0.1:{server.get_bound_port()}/kamera", flush=True)
GLib.MainLoop().run()
