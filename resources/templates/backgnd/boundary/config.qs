// Boundary: a slider drawn in lines. A fine line runs inside the picture's edge and a ring in
// the skin colour outside it; the arrows are bars on the edges that open like drawers to show
// the slide they lead to, the bullets are outlined squares, captions sit between two corner
// brackets and the progress line runs along the inner line. Control icons come from its own
// font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#1abc9c";
    var c = colorChannels(color);
    var light = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255 > 0.6;
    // Icons on the main colour.
    params.secondColor = light ? shade(color, -0.8) : "#ffffff";
    // The drawer under the pointer.
    params.fourthColor = shade(color, light ? -0.12 : -0.18);
    // Caption and button ground: a deep, see-through shade of the skin colour.
    params.thirdColor = transparent(shade(color, -0.82), 0.78);
    // The brackets and lines on dark ground: the colour itself, unless it is too dark to show.
    params.color2 = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255 < 0.3 ? shade(color, 0.55) : color;
})();

iconFont("boundary");

finalize();
