<?php
/**
 * Plugin Name:       Lumarail Sliders
 * Description:       Shows the photo sliders made with the Lumarail desktop program. Upload the package the program exports, then place a slider in a post with its shortcode, for example [lumarail id="1"], or with the slider button of the editor.
 * Version:           1.0.0
 * Requires at least: 5.3
 * Requires PHP:      7.0
 * Author:            Lumarail
 * License:           GPLv2 or later
 * License URI:       https://www.gnu.org/licenses/gpl-2.0.html
 * Text Domain:       lumarail
 *
 * @package Lumarail
 */

defined( 'ABSPATH' ) || exit;

define( 'LUMARAIL_VERSION', '1.0.0' );
define( 'LUMARAIL_FILE', __FILE__ );
define( 'LUMARAIL_DIR', plugin_dir_path( __FILE__ ) );
define( 'LUMARAIL_URL', plugin_dir_url( __FILE__ ) );

require_once LUMARAIL_DIR . 'helpers.php';
require_once LUMARAIL_DIR . 'api.php';
require_once LUMARAIL_DIR . 'admin-bar.php';

if ( is_admin() ) {
	require_once LUMARAIL_DIR . 'admin.php';
}

register_activation_hook( __FILE__, 'lumarail_activate' );

/**
 * Activation: the plugin package exported by the desktop program carries a slider in its
 * install/ folder; it becomes the first slider.
 */
function lumarail_activate() {
	add_option( LUMARAIL_OPTION_SLIDERS, array() );
	add_option( LUMARAIL_OPTION_NEXT_ID, 1 );
	if ( current_user_can( lumarail_install_capability() ) || ( defined( 'WP_CLI' ) && WP_CLI ) ) {
		lumarail_install_pending( LUMARAIL_DIR );
	}
}

add_action( 'init', 'lumarail_register' );

/**
 * Registers the shortcode and the stylesheet of the admin bar entry.
 */
function lumarail_register() {
	load_plugin_textdomain( 'lumarail', false, dirname( plugin_basename( LUMARAIL_FILE ) ) . '/languages' );
	add_shortcode( 'lumarail', 'lumarail_shortcode' );
}

add_action( 'wp_enqueue_scripts', 'lumarail_enqueue_for_queried_posts' );
