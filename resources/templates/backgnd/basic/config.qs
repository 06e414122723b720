// Basic: a white photo frame, square tabs for the arrows and round bullets. Every control is
// drawn with CSS, so the skin needs no icon font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#333333";
    var c = colorChannels(color);
    var light = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255 > 0.6;
    // Icons and caption text on the main colour.
    params.secondColor = light ? "#222222" : "#ffffff";
    // Control tabs at rest, the caption band and the hovered tab.
    params.thirdColor = transparent(color, 0.7);
    params.color2 = transparent(color, 0.82);
    params.fourthColor = shade(color, light ? -0.2 : 0.2);
})();

finalize();
