// Utter: a frameless, rounded slider with side panels that preview the neighbouring slides,
// slim bars as bullets and a frosted caption card. Control icons come from its own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#ffffff";
    var c = colorChannels(color);
    // Relative luminance decides whether text on the main colour is dark or light.
    var light = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255 > 0.6;
    params.secondColor = light ? shade(color, -0.82) : "#ffffff";
    params.thirdColor = transparent(color, 0.45);
    // Dense enough that white text on it reads over a white picture.
    params.fourthColor = transparent(shade(color, light ? -0.9 : -0.6), 0.72);
    params.color2 = shade(color, light ? -0.12 : 0.18);
    params.arrowWidth = params.ImageWidth > 640 ? "100px" : "20%";
})();

iconFont("utter");

finalize();
