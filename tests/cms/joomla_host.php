<?php
/**
 * A stand-in for the site that shows an installed module: the few host classes the module
 * calls, and the host's rule that runs modules/<name>/<name>.php and finds its layout in
 * modules/<name>/tmpl/. Prints a JSON report of what the module added to the page and the
 * markup it printed.
 *
 * Usage: php joomla_host.php SITE_ROOT MODULE_NAME
 */

define('_JEXEC', 1);

$site = rtrim($argv[1], '/');
$name = $argv[2];

// Class names are case-insensitive: this is JUri of the newer generation as well.
class JURI
{
    public static function base($pathOnly = false)
    {
        return $pathOnly ? '/site' : 'http://example.test/site/';
    }
}

class HostDocument
{
    public $styleSheets = array();
    public $scripts = array();
    public $customTags = array();

    public function getType()
    {
        return 'html';
    }

    public function addStyleSheet($url)
    {
        $this->styleSheets[] = $url;
    }

    public function addScript($url)
    {
        $this->scripts[] = $url;
    }

    public function addCustomTag($html)
    {
        $this->customTags[] = $html;
    }
}

class JFactory
{
    public static $document;

    public static function getDocument()
    {
        if (!self::$document) {
            self::$document = new HostDocument();
        }
        return self::$document;
    }
}

class JModuleHelper
{
    public static $site;

    public static function getLayoutPath($module, $layout = 'default')
    {
        return self::$site . '/modules/' . $module . '/tmpl/' . $layout . '.php';
    }
}

class HostParams
{
    public function get($key, $default = null)
    {
        return $default;
    }
}

JModuleHelper::$site = $site;
$problems = array();
set_error_handler(function ($level, $message, $file, $line) use (&$problems) {
    $problems[] = "$message in $file:$line";
    return true;
});

// The host includes the module file inside a function, with $module and $params in scope.
function host_render_module($file)
{
    $module = (object) array('module' => basename(dirname($file)));
    $params = new HostParams();
    ob_start();
    require $file;
    return ob_get_clean();
}

$markup = host_render_module($site . '/modules/' . $name . '/' . $name . '.php');
$document = JFactory::getDocument();
echo json_encode(array(
    'markup' => $markup,
    'styleSheets' => $document->styleSheets,
    'scripts' => $document->scripts,
    'customTags' => $document->customTags,
    'problems' => $problems,
));
