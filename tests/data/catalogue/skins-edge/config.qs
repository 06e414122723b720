var backgnd = [
    { name: "First", path: "first", font: "Lato", color: "#123456", colors: "#123456,#abcdef" },
    { path: "nameless", font: "Lato", color: "#000000", colors: "" },
    { name: "No Path", font: "Lato" },
    { name: "Slashed", path: "slashed/", font: "Roboto", color: "#ffffff", colors: "#ffffff" }
    // { name: "Commented", path: "commented" }
];
