// Speed: a racing livery. The frame has two cut corners and twin stripes in the accent colour,
// the arrows are slanted tabs with double chevrons, the bullets a row of chevrons that light up
// in turn, the caption two slanted bands and the progress bar a chequered flag. Control icons
// come from its own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#e53935";
    var c = colorChannels(color);
    var lum = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255;
    // Icons and title text on the accent colour.
    params.secondColor = lum > 0.5 ? "#111111" : "#ffffff";
    // The title band: the accent, deepened or lightened until the title reads on it.
    params.titleBand = legible(color, params.secondColor, 4.5);
    // The accent under the pointer.
    params.thirdColor = shade(color, lum > 0.5 ? -0.2 : 0.22);
    // The carbon band of the caption text and of the play button; an accent that is itself
    // nearly black gets a light band instead, so that the two bands stay apart.
    var dark = lum < 0.2;
    params.fourthColor = dark ? "rgba(250,250,250,0.92)" : "rgba(17,17,17,0.86)";
    params.color2 = dark ? "#111111" : "#ffffff";
    params.bandAccent = dark ? "#111111" : color;
    // The cut of the frame's corners.
    params.cornerCut = params.noFrame ? 0 : 28;
})();

iconFont("speed");

finalize();
