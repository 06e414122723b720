// Dodgy: a playful, sketchy look. The slider is outlined in ink and sits on a hard offset
// block of the skin colour; the arrows are tilted tabs that throw out a tilted snapshot of the
// slide they lead to, the bullets are slanted blocks, the captions are stickers and the
// progress bar is striped. Control icons come from its own font.
if (!params.PageBgColor)
    params.PageBgColor = "#d7d7d7";

(function () {
    var color = params.color || "#ff6f61";
    var c = colorChannels(color);
    var light = (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255 > 0.6;
    // Icons on the main colour.
    params.secondColor = light ? shade(color, -0.8) : "#ffffff";
    // The marker stroke under caption titles; white would vanish on the white sticker.
    params.thirdColor = transparent(light ? shade(color, -0.3) : color, 0.6);
    // The darker stripes of the progress bar and the pressed tab.
    params.fourthColor = shade(color, light ? -0.2 : -0.25);
    // The ink of outlines and hard shadows: a near black tinted with the skin colour.
    params.color2 = shade(color, -0.8);
})();

iconFont("dodgy");

finalize();
