#!/usr/bin/env python3
"""Writes the version 1.0 fixtures: zlib-compressed XML (RFC 1950), as old projects were."""
import zlib

GOOD = """<?xml version="1.0" encoding="UTF-8"?>
<galery>
  <template name="ignored"><x/></template>
  <property Name="Old slider" ExportType="0" ExportFolder="/home/u/site" ExportFtpFolder="www"
            ExportIndexName="index.html" OpenAfterExport="true" ImageSizeX="720" ImageSizeY="400"
            ThumbnailSizeX="80" ThumbnailSizeY="45" ImageQuality="85" ThumbQuality="70"
            Watermark="(c) me" AutoPlay="false" SoundFileName="/music/a.mp3" SoundEnable="TRUE"
            SlideshowDelay="40" SlideshowDuration="15" ShowBullets="true" ShowTooltips="false"
            TooltipPos="top"><child/></property>
  <images>
    <img path="/nonexistent/a.jpg" info="First" rotate="1"/>
    <img path="" info="skipped"/>
    <img path="/nonexistent/b.jpg" info="Second" rotate="3"><sub/></img>
    <other/>
    <img path="/nonexistent/c.jpg" rotate="9"/>
  </images>
  <templateList/>
</galery>
"""

FTP = """<?xml version="1.0"?><galery><property ExportType="1" ExportFtpFolder="www"
ExportFolder="/local" ImageSizeX="x"/></galery>"""

with open("v10-basic.lumrp", "wb") as f:
    f.write(zlib.compress(GOOD.encode("utf-8"), 9))
with open("v10-ftp.lumrp", "wb") as f:
    f.write(zlib.compress(FTP.encode("utf-8"), 9))
# A stream cut in the middle, as a crash during an old save left it.
data = zlib.compress(GOOD.encode("utf-8"), 9)
with open("v10-truncated.lumrp", "wb") as f:
    f.write(data[: len(data) // 2])
# Valid zlib, but the XML inside is broken.
with open("v10-malformed-xml.lumrp", "wb") as f:
    f.write(zlib.compress(b"<galery><property Name='x'><images></galery>", 9))
