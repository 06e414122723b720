<?php
/**
 * Slider module made with Lumarail: adds the slider's style sheet and scripts to the page and
 * prints the slider (tmpl/default.php).
 */
defined('_JEXEC') or die;

// The installer puts the module into modules/ under the name of this file, whatever the
// export called the package, so the addresses start from the folder the files are really in.
$lumarailDir = dirname(__FILE__) . '/';
$lumarailUrl = JUri::base(true) . '/modules/' . basename(dirname(__FILE__)) . '/';
$lumarailEngine = '$enginePath$/';

$lumarailDocument = JFactory::getDocument();
if (method_exists($lumarailDocument, 'addCustomTag')) {
	$lumarailDocument->addStyleSheet($lumarailUrl . $lumarailEngine . 'style.css');
	if (is_file($lumarailDir . $lumarailEngine . 'ie.css')) {
		$lumarailDocument->addCustomTag('<!--[if IE]><link rel="stylesheet" href="'
			. htmlspecialchars($lumarailUrl . $lumarailEngine . 'ie.css') . '" /><![endif]-->');
	}
	if (is_file($lumarailDir . $lumarailEngine . 'ie.js')) {
		$lumarailDocument->addCustomTag('<!--[if lte IE 9]><script type="text/javascript" src="'
			. htmlspecialchars($lumarailUrl . $lumarailEngine . 'ie.js') . '"></script><![endif]-->');
	}
	if (is_file($lumarailDir . $lumarailEngine . 'gestures.js')) {
		$lumarailDocument->addScript($lumarailUrl . $lumarailEngine . 'gestures.js');
	}
}

require JModuleHelper::getLayoutPath('mod_pemberlin$GallerySuffix$', $params->get('layout', 'default'));
