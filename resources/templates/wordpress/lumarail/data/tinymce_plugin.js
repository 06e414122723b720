/* Editor button that places a slider's shortcode into the post. The slider list and the
 * button's texts come with the editor settings ("lumarail_sliders", "lumarail_texts"). */
(function (tinymce) {
    'use strict';

    // The settings arrive as script values or, from some editors, as JSON text.
    function setting(editor, name, fallback) {
        var value = editor.getParam(name, fallback);
        if (typeof value === 'string') {
            try {
                value = JSON.parse(value);
            } catch (e) {
                value = fallback;
            }
        }
        return value || fallback;
    }

    tinymce.PluginManager.add('lumarail', function (editor, url) {
        var sliders = setting(editor, 'lumarail_sliders', []);
        var texts = setting(editor, 'lumarail_texts', {});
        var title = texts.button || 'Insert a slider';
        var menu = [];

        for (var i = 0; i < sliders.length; i++) {
            (function (slider) {
                var id = parseInt(slider.id, 10);
                if (!(id > 0))
                    return;
                menu.push({
                    text: String(slider.name) + ' (' + id + ')',
                    onclick: function () {
                        editor.insertContent('[lumarail id="' + id + '"]');
                    }
                });
            })(sliders[i]);
        }
        if (!menu.length)
            menu.push({ text: texts.none || 'No sliders installed yet', disabled: true });

        editor.addButton('lumarail', {
            type: 'menubutton',
            title: title,
            tooltip: title,
            image: url + '/icon0.gif',
            menu: menu
        });
    });
})(window.tinymce);
