var backgnd = [ { name: "Lost", path: "lost" } ];
throw new Error("catalogue failed");
